// The virtual-key table. It is the game's own: codes 16 and 160 both mean
// Shift (the system reports 16 for either Shift key), only 161 reaches the
// right Shift; the digit row, the backslash (220, past the table's end) and
// left and right Control and Alt (162 to 165) set nothing, so
// "INPUT_KB_1" to "INPUT_KB_0", "INPUT_KB_BACKSLASH", "INPUT_KB_ALT_R" and
// "INPUT_KB_NUMBLOCK_ENTER" are never set from window messages.
#include "input/KeyMapping.h"

#include <array>

#include "input/KeyNames.h"
#include "platform/window/Messages.h"

namespace Thornwick {

namespace {

constexpr std::array<std::string_view, 26> letters = {
    keys::KB_A, keys::KB_B, keys::KB_C, keys::KB_D, keys::KB_E, keys::KB_F, keys::KB_G,
    keys::KB_H, keys::KB_I, keys::KB_J, keys::KB_K, keys::KB_L, keys::KB_M, keys::KB_N,
    keys::KB_O, keys::KB_P, keys::KB_Q, keys::KB_R, keys::KB_S, keys::KB_T, keys::KB_U,
    keys::KB_V, keys::KB_W, keys::KB_X, keys::KB_Y, keys::KB_Z,
};
constexpr std::array<std::string_view, 10> keypadDigits = {
    keys::KB_NUMBLOCK_0, keys::KB_NUMBLOCK_1, keys::KB_NUMBLOCK_2, keys::KB_NUMBLOCK_3,
    keys::KB_NUMBLOCK_4, keys::KB_NUMBLOCK_5, keys::KB_NUMBLOCK_6, keys::KB_NUMBLOCK_7,
    keys::KB_NUMBLOCK_8, keys::KB_NUMBLOCK_9,
};
constexpr std::array<std::string_view, 12> functionKeys = {
    keys::KB_F1, keys::KB_F2, keys::KB_F3, keys::KB_F4,  keys::KB_F5,  keys::KB_F6,
    keys::KB_F7, keys::KB_F8, keys::KB_F9, keys::KB_F10, keys::KB_F11, keys::KB_F12,
};

}  // namespace

std::string_view keyNameForVirtualKey(std::uintptr_t vk) {
  using namespace win;
  if (vk >= 'A' && vk <= 'Z') return letters[vk - 'A'];
  if (vk >= VK_NUMPAD0 && vk < VK_NUMPAD0 + 10) return keypadDigits[vk - VK_NUMPAD0];
  if (vk >= VK_F1 && vk <= VK_F12) return functionKeys[vk - VK_F1];
  switch (vk) {
    case VK_BACK: return keys::KB_BACKSPACE;
    case VK_TAB: return keys::KB_TAB;
    case VK_RETURN: return keys::KB_ENTER;
    case VK_SHIFT:
    case VK_LSHIFT: return keys::KB_SHIFT;
    case VK_RSHIFT: return keys::KB_SHIFT_R;
    case VK_CONTROL: return keys::KB_CONTROL;
    case VK_MENU: return keys::KB_ALT;
    case VK_PAUSE: return keys::KB_PAUSE;
    case VK_CAPITAL: return keys::KB_CAPS;
    case VK_ESCAPE: return keys::KB_ESC;
    case VK_SPACE: return keys::KB_SPACE;
    case VK_PRIOR: return keys::KB_PAGE_UP;
    case VK_NEXT: return keys::KB_PAGE_DOWN;
    case VK_END: return keys::KB_END;
    case VK_HOME: return keys::KB_HOME;
    case VK_LEFT: return keys::KB_LEFT;
    case VK_UP: return keys::KB_UP;
    case VK_RIGHT: return keys::KB_RIGHT;
    case VK_DOWN: return keys::KB_DOWN;
    case VK_PRINT:
    case VK_SNAPSHOT: return keys::KB_PRINT_SCREEN;
    case VK_INSERT: return keys::KB_INSERT;
    case VK_DELETE: return keys::KB_DELETE;
    case VK_MULTIPLY: return keys::KB_NUMBLOCK_ASTERIX;
    case VK_ADD: return keys::KB_NUMBLOCK_PLUS;
    case VK_SUBTRACT: return keys::KB_NUMBLOCK_MINUS;
    case VK_DECIMAL: return keys::KB_NUMBLOCK_DOT;
    case VK_DIVIDE: return keys::KB_NUMBLOCK_DIV;
    case VK_NUMLOCK: return keys::KB_NUMBLOCK_LOCK;
    case VK_SCROLL: return keys::KB_SCROLL_LOCK;
    case VK_OEM_3: return keys::KB_TILDE;
    default: return {};
  }
}

}  // namespace Thornwick
