#pragma once
// The window messages and virtual-key codes the engine's window procedure and
// input translation work with. The values are those of the Win32 interface the
// engine was written against, so that code reading `message` and `wParam` can
// be written and tested exactly as designed; they are our own constants, and
// the SDL back end (sdl_translate.cpp) is what produces them on this platform.
#include <cstdint>

namespace Thornwick::win {

using Message = uint32_t;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Window life and activation.
constexpr Message WM_DESTROY = 0x0002;
constexpr Message WM_MOVE = 0x0003;
constexpr Message WM_SIZE = 0x0005;
constexpr Message WM_ACTIVATE = 0x0006;
constexpr Message WM_SETFOCUS = 0x0007;
constexpr Message WM_KILLFOCUS = 0x0008;
constexpr Message WM_PAINT = 0x000F;
constexpr Message WM_CLOSE = 0x0010;
constexpr Message WM_QUIT = 0x0012;
constexpr Message WM_CANCELMODE = 0x001F;

// Keyboard.
constexpr Message WM_KEYDOWN = 0x0100;
constexpr Message WM_KEYUP = 0x0101;
constexpr Message WM_CHAR = 0x0102;
constexpr Message WM_DEADCHAR = 0x0103;
constexpr Message WM_SYSKEYDOWN = 0x0104;
constexpr Message WM_SYSKEYUP = 0x0105;
constexpr Message WM_SYSCHAR = 0x0106;

// Mouse.
constexpr Message WM_MOUSEMOVE = 0x0200;
constexpr Message WM_LBUTTONDOWN = 0x0201;
constexpr Message WM_LBUTTONUP = 0x0202;
constexpr Message WM_LBUTTONDBLCLK = 0x0203;
constexpr Message WM_RBUTTONDOWN = 0x0204;
constexpr Message WM_RBUTTONUP = 0x0205;
constexpr Message WM_MBUTTONDOWN = 0x0207;
constexpr Message WM_MBUTTONUP = 0x0208;
constexpr Message WM_MOUSEWHEEL = 0x020A;
constexpr Message WM_XBUTTONDOWN = 0x020B;
constexpr Message WM_XBUTTONUP = 0x020C;
constexpr Message WM_MOUSEHWHEEL = 0x020E;
constexpr Message WM_MOUSEHOVER = 0x02A1;
constexpr Message WM_MOUSELEAVE = 0x02A3;

// Moving, sizing, dropping, hot keys.
constexpr Message WM_MOVING = 0x0216;
constexpr Message WM_EXITSIZEMOVE = 0x0232;
constexpr Message WM_DROPFILES = 0x0233;
constexpr Message WM_HOTKEY = 0x0312;

// WM_ACTIVATE's wParam.
constexpr WParam WA_INACTIVE = 0;
constexpr WParam WA_ACTIVE = 1;

// Mouse-message wParam: the buttons and modifiers held (low word) and, for
// the X buttons, which one (high word); for the wheel the high word is the
// signed distance, WHEEL_DELTA per notch.
constexpr WParam MK_LBUTTON = 0x0001;
constexpr WParam MK_RBUTTON = 0x0002;
constexpr WParam MK_SHIFT = 0x0004;
constexpr WParam MK_CONTROL = 0x0008;
constexpr WParam MK_MBUTTON = 0x0010;
constexpr WParam MK_XBUTTON1 = 0x0020;
constexpr WParam MK_XBUTTON2 = 0x0040;
constexpr uint16_t XBUTTON1 = 1;
constexpr uint16_t XBUTTON2 = 2;
constexpr int WHEEL_DELTA = 120;

constexpr uint16_t loWord(WParam w) { return static_cast<uint16_t>(w & 0xFFFF); }
constexpr uint16_t hiWord(WParam w) { return static_cast<uint16_t>((w >> 16) & 0xFFFF); }
constexpr WParam makeWParam(uint16_t low, uint16_t high) {
  return static_cast<WParam>(low) | (static_cast<WParam>(high) << 16);
}
// The point of a mouse message, client coordinates, as lParam carries it.
constexpr LParam makePointLParam(int x, int y) {
  return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

// Virtual-key codes (key messages' wParam). Letters are 'A' to 'Z' and the
// digit row '0' to '9'; they have no names of their own.
constexpr WParam VK_LBUTTON = 0x01;
constexpr WParam VK_RBUTTON = 0x02;
constexpr WParam VK_MBUTTON = 0x04;
constexpr WParam VK_XBUTTON1 = 0x05;
constexpr WParam VK_XBUTTON2 = 0x06;
constexpr WParam VK_BACK = 0x08;
constexpr WParam VK_TAB = 0x09;
constexpr WParam VK_CLEAR = 0x0C;
constexpr WParam VK_RETURN = 0x0D;
constexpr WParam VK_SHIFT = 0x10;
constexpr WParam VK_CONTROL = 0x11;
constexpr WParam VK_MENU = 0x12;  // Alt
constexpr WParam VK_PAUSE = 0x13;
constexpr WParam VK_CAPITAL = 0x14;
constexpr WParam VK_ESCAPE = 0x1B;
constexpr WParam VK_SPACE = 0x20;
constexpr WParam VK_PRIOR = 0x21;  // Page Up
constexpr WParam VK_NEXT = 0x22;   // Page Down
constexpr WParam VK_END = 0x23;
constexpr WParam VK_HOME = 0x24;
constexpr WParam VK_LEFT = 0x25;
constexpr WParam VK_UP = 0x26;
constexpr WParam VK_RIGHT = 0x27;
constexpr WParam VK_DOWN = 0x28;
constexpr WParam VK_PRINT = 0x2A;
constexpr WParam VK_SNAPSHOT = 0x2C;  // Print Screen
constexpr WParam VK_INSERT = 0x2D;
constexpr WParam VK_DELETE = 0x2E;
constexpr WParam VK_LWIN = 0x5B;
constexpr WParam VK_RWIN = 0x5C;
constexpr WParam VK_APPS = 0x5D;
constexpr WParam VK_NUMPAD0 = 0x60;  // VK_NUMPAD1 to 9 follow
constexpr WParam VK_MULTIPLY = 0x6A;
constexpr WParam VK_ADD = 0x6B;
constexpr WParam VK_SEPARATOR = 0x6C;
constexpr WParam VK_SUBTRACT = 0x6D;
constexpr WParam VK_DECIMAL = 0x6E;
constexpr WParam VK_DIVIDE = 0x6F;
constexpr WParam VK_F1 = 0x70;  // VK_F2 to VK_F24 follow
constexpr WParam VK_F10 = 0x79;
constexpr WParam VK_F12 = 0x7B;
constexpr WParam VK_F13 = 0x7C;
constexpr WParam VK_F24 = 0x87;
constexpr WParam VK_NUMLOCK = 0x90;
constexpr WParam VK_SCROLL = 0x91;
constexpr WParam VK_LSHIFT = 0xA0;
constexpr WParam VK_RSHIFT = 0xA1;
constexpr WParam VK_LCONTROL = 0xA2;
constexpr WParam VK_RCONTROL = 0xA3;
constexpr WParam VK_LMENU = 0xA4;
constexpr WParam VK_RMENU = 0xA5;
constexpr WParam VK_OEM_1 = 0xBA;       // ; :
constexpr WParam VK_OEM_PLUS = 0xBB;    // = +
constexpr WParam VK_OEM_COMMA = 0xBC;   // , <
constexpr WParam VK_OEM_MINUS = 0xBD;   // - _
constexpr WParam VK_OEM_PERIOD = 0xBE;  // . >
constexpr WParam VK_OEM_2 = 0xBF;       // / ?
constexpr WParam VK_OEM_3 = 0xC0;       // ` ~
constexpr WParam VK_OEM_4 = 0xDB;       // [ {
constexpr WParam VK_OEM_5 = 0xDC;       // \ |
constexpr WParam VK_OEM_6 = 0xDD;       // ] }
constexpr WParam VK_OEM_7 = 0xDE;       // ' "
constexpr WParam VK_OEM_102 = 0xE2;     // the extra key beside left Shift

}  // namespace Thornwick::win
