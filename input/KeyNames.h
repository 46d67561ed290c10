/*
 * Names every input as a compile-time string_view constant in Thornwick::keys, and gathers them
 * into one array. Window messages (through keyNameForVirtualKey and translateWindowMessage), the
 * per-update polls of Alt, mouse and pad, and the bindings all meet in InputState's map under
 * these texts. A key is shared only when every writer and reader spells it the same. The map walks
 * in byte order and update ages each key right after its own bindings run, so a name's spelling
 * also fixes when in the update its bindings run.
 */
#pragma once
// The 122 key names: the fixed texts by which every input the engine knows is
// named in the key-state table and in "bind" lines (matched exactly, case and
// all). 91 keyboard names, 9 mouse names, 18 pad names and 4 directions of
// the left stick.
//
// They are constants rather than string objects built at start-up: constant
// initialisation happens before any dynamic initialiser of any translation
// unit runs, and they are never destroyed, so no static object (a console
// variable, a binding made during start-up) can see them unbuilt or already
// gone. `allKeyNames` lists them in the order the game has always defined
// them; nothing in the engine walks it.
#include <array>
#include <string_view>

namespace Thornwick::keys {

inline constexpr std::string_view KB_ESC = "INPUT_KB_ESC";
// Set from VK_OEM_3, the only OEM code the mapping table knows.
inline constexpr std::string_view KB_TILDE = "INPUT_KB_TILDE";
inline constexpr std::string_view KB_TAB = "INPUT_KB_TAB";
inline constexpr std::string_view KB_CAPS = "INPUT_KB_CAPS";
// A prefix sorts first, so this comes before INPUT_KB_SHIFT_R in each update's walk: its bindings
// run and it is aged before those of the right Shift.
inline constexpr std::string_view KB_SHIFT = "INPUT_KB_SHIFT";
inline constexpr std::string_view KB_CONTROL = "INPUT_KB_CONTROL";
// Written from two sides: by VK_MENU key messages, and by Input::pollAlt on every update while the
// window has the keyboard, which turns an up key into pressed and any other down state into held.
inline constexpr std::string_view KB_ALT = "INPUT_KB_ALT";
inline constexpr std::string_view KB_SPACE = "INPUT_KB_SPACE";
// Sorts right after INPUT_KB_ALT, so a binding stored under this name already sees INPUT_KB_ALT
// aged; an Alt that read pressed reads held by then.
inline constexpr std::string_view KB_ALT_R = "INPUT_KB_ALT_R";
inline constexpr std::string_view KB_UP = "INPUT_KB_UP";
inline constexpr std::string_view KB_DOWN = "INPUT_KB_DOWN";
inline constexpr std::string_view KB_LEFT = "INPUT_KB_LEFT";
inline constexpr std::string_view KB_RIGHT = "INPUT_KB_RIGHT";
inline constexpr std::string_view KB_SHIFT_R = "INPUT_KB_SHIFT_R";
// Set from VK_RETURN.
inline constexpr std::string_view KB_ENTER = "INPUT_KB_ENTER";
inline constexpr std::string_view KB_BACKSLASH = "INPUT_KB_BACKSLASH";
inline constexpr std::string_view KB_BACKSPACE = "INPUT_KB_BACKSPACE";
inline constexpr std::string_view KB_Q = "INPUT_KB_Q";
inline constexpr std::string_view KB_W = "INPUT_KB_W";
inline constexpr std::string_view KB_E = "INPUT_KB_E";
inline constexpr std::string_view KB_R = "INPUT_KB_R";
inline constexpr std::string_view KB_T = "INPUT_KB_T";
inline constexpr std::string_view KB_Y = "INPUT_KB_Y";
inline constexpr std::string_view KB_U = "INPUT_KB_U";
inline constexpr std::string_view KB_I = "INPUT_KB_I";
inline constexpr std::string_view KB_O = "INPUT_KB_O";
inline constexpr std::string_view KB_P = "INPUT_KB_P";
// Codes 'A' to 'Z' reach the letter names by offset into an alphabetical table, not this order:
// 'W' (87) minus 'A' (65) is 22, which selects KB_W.
inline constexpr std::string_view KB_A = "INPUT_KB_A";
inline constexpr std::string_view KB_S = "INPUT_KB_S";
inline constexpr std::string_view KB_D = "INPUT_KB_D";
inline constexpr std::string_view KB_F = "INPUT_KB_F";
inline constexpr std::string_view KB_G = "INPUT_KB_G";
inline constexpr std::string_view KB_H = "INPUT_KB_H";
inline constexpr std::string_view KB_J = "INPUT_KB_J";
inline constexpr std::string_view KB_K = "INPUT_KB_K";
inline constexpr std::string_view KB_L = "INPUT_KB_L";
inline constexpr std::string_view KB_Z = "INPUT_KB_Z";
inline constexpr std::string_view KB_X = "INPUT_KB_X";
inline constexpr std::string_view KB_C = "INPUT_KB_C";
inline constexpr std::string_view KB_V = "INPUT_KB_V";
inline constexpr std::string_view KB_B = "INPUT_KB_B";
inline constexpr std::string_view KB_N = "INPUT_KB_N";
inline constexpr std::string_view KB_M = "INPUT_KB_M";
// VK_F1 to VK_F12 index these by offset. In byte order INPUT_KB_F1 sorts before INPUT_KB_F10, F11
// and F12, and those sort before INPUT_KB_F2, so their bindings run in that order rather than by
// number.
inline constexpr std::string_view KB_F1 = "INPUT_KB_F1";
inline constexpr std::string_view KB_F2 = "INPUT_KB_F2";
inline constexpr std::string_view KB_F3 = "INPUT_KB_F3";
inline constexpr std::string_view KB_F4 = "INPUT_KB_F4";
inline constexpr std::string_view KB_F5 = "INPUT_KB_F5";
inline constexpr std::string_view KB_F6 = "INPUT_KB_F6";
inline constexpr std::string_view KB_F7 = "INPUT_KB_F7";
inline constexpr std::string_view KB_F8 = "INPUT_KB_F8";
inline constexpr std::string_view KB_F9 = "INPUT_KB_F9";
inline constexpr std::string_view KB_F10 = "INPUT_KB_F10";
inline constexpr std::string_view KB_F11 = "INPUT_KB_F11";
inline constexpr std::string_view KB_F12 = "INPUT_KB_F12";
// '0' to '9' sort before 'A', so INPUT_KB_0 to INPUT_KB_9 come ahead of every keyboard name that
// continues with a letter.
inline constexpr std::string_view KB_1 = "INPUT_KB_1";
inline constexpr std::string_view KB_2 = "INPUT_KB_2";
inline constexpr std::string_view KB_3 = "INPUT_KB_3";
inline constexpr std::string_view KB_4 = "INPUT_KB_4";
inline constexpr std::string_view KB_5 = "INPUT_KB_5";
inline constexpr std::string_view KB_6 = "INPUT_KB_6";
inline constexpr std::string_view KB_7 = "INPUT_KB_7";
inline constexpr std::string_view KB_8 = "INPUT_KB_8";
inline constexpr std::string_view KB_9 = "INPUT_KB_9";
inline constexpr std::string_view KB_0 = "INPUT_KB_0";
inline constexpr std::string_view KB_NUMBLOCK_LOCK = "INPUT_KB_NUMBLOCK_LOCK";
inline constexpr std::string_view KB_NUMBLOCK_DIV = "INPUT_KB_NUMBLOCK_DIV";
// Set from VK_MULTIPLY. Bind lines must use this spelling exactly as written, since names are
// matched exactly.
inline constexpr std::string_view KB_NUMBLOCK_ASTERIX = "INPUT_KB_NUMBLOCK_ASTERIX";
inline constexpr std::string_view KB_NUMBLOCK_MINUS = "INPUT_KB_NUMBLOCK_MINUS";
inline constexpr std::string_view KB_NUMBLOCK_PLUS = "INPUT_KB_NUMBLOCK_PLUS";
inline constexpr std::string_view KB_NUMBLOCK_ENTER = "INPUT_KB_NUMBLOCK_ENTER";
inline constexpr std::string_view KB_NUMBLOCK_DOT = "INPUT_KB_NUMBLOCK_DOT";
// VK_NUMPAD0 plus n sets INPUT_KB_NUMBLOCK_n, through a table ordered 0 to 9.
inline constexpr std::string_view KB_NUMBLOCK_1 = "INPUT_KB_NUMBLOCK_1";
inline constexpr std::string_view KB_NUMBLOCK_2 = "INPUT_KB_NUMBLOCK_2";
inline constexpr std::string_view KB_NUMBLOCK_3 = "INPUT_KB_NUMBLOCK_3";
inline constexpr std::string_view KB_NUMBLOCK_4 = "INPUT_KB_NUMBLOCK_4";
inline constexpr std::string_view KB_NUMBLOCK_5 = "INPUT_KB_NUMBLOCK_5";
inline constexpr std::string_view KB_NUMBLOCK_6 = "INPUT_KB_NUMBLOCK_6";
inline constexpr std::string_view KB_NUMBLOCK_7 = "INPUT_KB_NUMBLOCK_7";
inline constexpr std::string_view KB_NUMBLOCK_8 = "INPUT_KB_NUMBLOCK_8";
inline constexpr std::string_view KB_NUMBLOCK_9 = "INPUT_KB_NUMBLOCK_9";
inline constexpr std::string_view KB_NUMBLOCK_0 = "INPUT_KB_NUMBLOCK_0";
// Both VK_PRINT and VK_SNAPSHOT set this one name.
inline constexpr std::string_view KB_PRINT_SCREEN = "INPUT_KB_PRINT_SCREEN";
inline constexpr std::string_view KB_SCROLL_LOCK = "INPUT_KB_SCROLL_LOCK";
inline constexpr std::string_view KB_PAUSE = "INPUT_KB_PAUSE";
inline constexpr std::string_view KB_INSERT = "INPUT_KB_INSERT";
inline constexpr std::string_view KB_DELETE = "INPUT_KB_DELETE";
inline constexpr std::string_view KB_HOME = "INPUT_KB_HOME";
inline constexpr std::string_view KB_END = "INPUT_KB_END";
inline constexpr std::string_view KB_PAGE_UP = "INPUT_KB_PAGE_UP";
inline constexpr std::string_view KB_PAGE_DOWN = "INPUT_KB_PAGE_DOWN";
// A second button-down while this still reads pressed makes it held. A mouse-leave message lets it
// go the same way a button-up does.
inline constexpr std::string_view MS_LBUTTON = "INPUT_MS_LBUTTON";
inline constexpr std::string_view MS_RBUTTON = "INPUT_MS_RBUTTON";
inline constexpr std::string_view MS_MBUTTON = "INPUT_MS_MBUTTON";
// Set by the second extra button (XBUTTON2), while MS_BBUTTON is set by the first. Any other high
// word of wParam sets neither.
inline constexpr std::string_view MS_FBUTTON = "INPUT_MS_FBUTTON";
inline constexpr std::string_view MS_BBUTTON = "INPUT_MS_BBUTTON";
// No message sets the movement names: each update compares the cursor with the last position while
// focused. Without focus both deltas are 0, so these are released in that update.
inline constexpr std::string_view MS_MOVE_X = "INPUT_MS_MOVE_X";
inline constexpr std::string_view MS_MOVE_Y = "INPUT_MS_MOVE_Y";
inline constexpr std::string_view MS_MOVE_XY = "INPUT_MS_MOVE_XY";
// A notch before the update leaves wheelDelta non-zero, which presses this. The update then zeroes
// wheelDelta, so with no further notch the bindings see it released in the next update, after
// which it is aged to up.
inline constexpr std::string_view MS_WHEEL = "INPUT_MS_WHEEL";
// Losing focus removes every entry, these included, and disables the pad. Once focus returns, each
// one starts again from up when it is next read or written.
inline constexpr std::string_view CTRL_DPAD_UP = "INPUT_CTRL_DPAD_UP";
inline constexpr std::string_view CTRL_DPAD_DOWN = "INPUT_CTRL_DPAD_DOWN";
inline constexpr std::string_view CTRL_DPAD_LEFT = "INPUT_CTRL_DPAD_LEFT";
inline constexpr std::string_view CTRL_DPAD_RIGHT = "INPUT_CTRL_DPAD_RIGHT";
inline constexpr std::string_view CTRL_START = "INPUT_CTRL_START";
inline constexpr std::string_view CTRL_BACK = "INPUT_CTRL_BACK";
inline constexpr std::string_view CTRL_THUMB_LEFT = "INPUT_CTRL_THUMB_LEFT";
inline constexpr std::string_view CTRL_THUMB_RIGHT = "INPUT_CTRL_THUMB_RIGHT";
inline constexpr std::string_view CTRL_SHOULDER_LEFT = "INPUT_CTRL_SHOULDER_LEFT";
inline constexpr std::string_view CTRL_SHOULDER_RIGHT = "INPUT_CTRL_SHOULDER_RIGHT";
inline constexpr std::string_view CTRL_A = "INPUT_CTRL_A";
inline constexpr std::string_view CTRL_B = "INPUT_CTRL_B";
inline constexpr std::string_view CTRL_X = "INPUT_CTRL_X";
inline constexpr std::string_view CTRL_Y = "INPUT_CTRL_Y";
// Its value is the byte times 1/255 in InputState::ltrigger. ltriggerD is previous minus current,
// so going from 0 to 255 within one packet gives -1.
inline constexpr std::string_view CTRL_TRIGGER_LEFT = "INPUT_CTRL_TRIGGER_LEFT";
inline constexpr std::string_view CTRL_TRIGGER_RIGHT = "INPUT_CTRL_TRIGGER_RIGHT";
inline constexpr std::string_view CTRL_STICK_LEFT = "INPUT_CTRL_STICK_LEFT";
inline constexpr std::string_view CTRL_STICK_RIGHT = "INPUT_CTRL_STICK_RIGHT";
// Each direction needs the left stick to leave rest already past 0.5 on that axis. At 1/32767 per
// unit, a raw 16384 reads just over 0.5.
inline constexpr std::string_view STICK_LEFT_FORWARD = "INPUT_STICK_LEFT_FORWARD";
inline constexpr std::string_view STICK_LEFT_BACKWARD = "INPUT_STICK_LEFT_BACKWARD";
inline constexpr std::string_view STICK_LEFT_LEFT = "INPUT_STICK_LEFT_LEFT";
inline constexpr std::string_view STICK_LEFT_RIGHT = "INPUT_STICK_LEFT_RIGHT";

// Adding a name means raising 122 as well. More initialisers than that fail to compile, while a
// count above the initialisers leaves empty views at the end.
inline constexpr std::array<std::string_view, 122> allKeyNames = {
    KB_ESC, KB_TILDE, KB_TAB, KB_CAPS, KB_SHIFT, KB_CONTROL, KB_ALT, KB_SPACE, KB_ALT_R, KB_UP,
    KB_DOWN, KB_LEFT, KB_RIGHT, KB_SHIFT_R, KB_ENTER, KB_BACKSLASH, KB_BACKSPACE, KB_Q, KB_W, KB_E,
    KB_R, KB_T, KB_Y, KB_U, KB_I, KB_O, KB_P, KB_A, KB_S, KB_D, KB_F, KB_G, KB_H, KB_J, KB_K, KB_L,
    KB_Z, KB_X, KB_C, KB_V, KB_B, KB_N, KB_M, KB_F1, KB_F2, KB_F3, KB_F4, KB_F5, KB_F6, KB_F7,
    KB_F8, KB_F9, KB_F10, KB_F11, KB_F12, KB_1, KB_2, KB_3, KB_4, KB_5, KB_6, KB_7, KB_8, KB_9,
    KB_0, KB_NUMBLOCK_LOCK, KB_NUMBLOCK_DIV, KB_NUMBLOCK_ASTERIX, KB_NUMBLOCK_MINUS,
    KB_NUMBLOCK_PLUS, KB_NUMBLOCK_ENTER, KB_NUMBLOCK_DOT, KB_NUMBLOCK_1, KB_NUMBLOCK_2,
    KB_NUMBLOCK_3, KB_NUMBLOCK_4, KB_NUMBLOCK_5, KB_NUMBLOCK_6, KB_NUMBLOCK_7, KB_NUMBLOCK_8,
    KB_NUMBLOCK_9, KB_NUMBLOCK_0, KB_PRINT_SCREEN, KB_SCROLL_LOCK, KB_PAUSE, KB_INSERT, KB_DELETE,
    KB_HOME, KB_END, KB_PAGE_UP, KB_PAGE_DOWN, MS_LBUTTON, MS_RBUTTON, MS_MBUTTON, MS_FBUTTON,
    MS_BBUTTON, MS_MOVE_X, MS_MOVE_Y, MS_MOVE_XY, MS_WHEEL, CTRL_DPAD_UP, CTRL_DPAD_DOWN,
    CTRL_DPAD_LEFT, CTRL_DPAD_RIGHT, CTRL_START, CTRL_BACK, CTRL_THUMB_LEFT, CTRL_THUMB_RIGHT,
    CTRL_SHOULDER_LEFT, CTRL_SHOULDER_RIGHT, CTRL_A, CTRL_B, CTRL_X, CTRL_Y, CTRL_TRIGGER_LEFT,
    CTRL_TRIGGER_RIGHT, CTRL_STICK_LEFT, CTRL_STICK_RIGHT, STICK_LEFT_FORWARD, STICK_LEFT_BACKWARD,
    STICK_LEFT_LEFT, STICK_LEFT_RIGHT,
};

}  // namespace Thornwick::keys
