// SDL events to Win32-style window messages. The engine's input code reads
// virtual-key codes and message ids as Windows delivers them, so this file is
// the whole of the difference: key codes follow what Windows reports on a US
// layout (letters follow the active layout), characters are Latin-1 bytes,
// and the characters SDL never sends as text (Return, Backspace, Tab, Escape,
// Ctrl+letter) are made here right after their key-down, as TranslateMessage
// posts them.
#include "platform/window/sdl_translate.h"

namespace Thornwick::win {

namespace {

// Keypad keys without NumLock report the navigation key printed beside the
// digit, as Windows does.
WParam keypadKey(SDL_Scancode scancode, bool numLock) {
  if (scancode == SDL_SCANCODE_KP_PERIOD) return numLock ? VK_DECIMAL : VK_DELETE;
  if (scancode == SDL_SCANCODE_KP_0) return numLock ? VK_NUMPAD0 : VK_INSERT;
  const int digit = scancode - SDL_SCANCODE_KP_1 + 1;  // 1 to 9
  if (numLock) return VK_NUMPAD0 + digit;
  static constexpr WParam navigation[10] = {0,       VK_END,   VK_DOWN,  VK_NEXT, VK_LEFT,
                                            VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
  return navigation[digit];
}

}  // namespace

WParam virtualKeyFor(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return VK_F1 + (scancode - SDL_SCANCODE_F1);
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return VK_F13 + (scancode - SDL_SCANCODE_F13);
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD)
    return keypadKey(scancode, (mod & KMOD_NUM) != 0);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    // Key messages name Shift, Ctrl and Alt without their side.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    default: return 0;
  }
}

int controlCharFor(WParam vk, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  switch (vk) {
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return 9;
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_ESCAPE: return 27;
    default: break;
  }
  if (ctrl && vk >= 'A' && vk <= 'Z') return static_cast<int>(vk - 'A' + 1);
  return -1;
}

WParam EventTranslator::mouseKeys() const {
  WParam keys = 0;
  if (buttonsHeld_ & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttonsHeld_ & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  if (buttonsHeld_ & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
  if (buttonsHeld_ & SDL_BUTTON_X1MASK) keys |= MK_XBUTTON1;
  if (buttonsHeld_ & SDL_BUTTON_X2MASK) keys |= MK_XBUTTON2;
  if (mod_ & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mod_ & KMOD_CTRL) keys |= MK_CONTROL;
  return keys;
}

void EventTranslator::translate(const SDL_Event& event, std::vector<TranslatedMessage>& out, bool keyboardFocus) {
  auto emit = [&out](uint32_t window, Message message, WParam wParam, LParam lParam) {
    TranslatedMessage m;
    m.windowId = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    out.push_back(std::move(m));
  };

  switch (event.type) {
    case SDL_QUIT:
      emit(0, WM_CLOSE, 0, 0);
      break;

    case SDL_WINDOWEVENT: {
      const SDL_WindowEvent& w = event.window;
      switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: emit(w.windowID, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: emit(w.windowID, WM_ACTIVATE, WA_ACTIVE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: emit(w.windowID, WM_ACTIVATE, WA_INACTIVE, 0); break;
        // SDL reports entering and leaving without being asked; Win32's
        // hover comes after the cursor rests, entering is the nearest event.
        case SDL_WINDOWEVENT_ENTER:
          emit(w.windowID, WM_MOUSEHOVER, mouseKeys(), makePointLParam(mouseX_, mouseY_));
          break;
        case SDL_WINDOWEVENT_LEAVE: emit(w.windowID, WM_MOUSELEAVE, 0, 0); break;
        case SDL_WINDOWEVENT_MOVED: emit(w.windowID, WM_MOVE, 0, makePointLParam(w.data1, w.data2)); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: emit(w.windowID, WM_SIZE, 0, makePointLParam(w.data1, w.data2)); break;
        default: break;
      }
      break;
    }

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_KeyboardEvent& k = event.key;
      mod_ = k.keysym.mod;
      // Losing the keyboard, SDL lets go of every held key just before it
      // reports the focus change, and the keyboard focus is gone by the time
      // those key-ups are read. On Windows the release of a key held across
      // a focus change goes to the window that has the keyboard then, so the
      // game never sees it (a held key needs a new press), and a binding on
      // the release must not fire for switching away.
      if (event.type == SDL_KEYUP && !keyboardFocus) break;
      const WParam vk = virtualKeyFor(k.keysym.scancode, k.keysym.sym, k.keysym.mod);
      if (vk == 0) break;
      // Alt makes every key a system key; F10 is one by itself.
      const bool system = vk == VK_MENU || vk == VK_F10 || (k.keysym.mod & KMOD_ALT) != 0;
      const bool down = event.type == SDL_KEYDOWN;
      const Message message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
      emit(k.windowID, message, vk, 0);
      // With Alt, Windows posts WM_SYSCHAR, which the engine does not read.
      if (down && !system) {
        const int c = controlCharFor(vk, k.keysym.mod);
        if (c >= 0) emit(k.windowID, WM_CHAR, static_cast<WParam>(c), 0);
      }
      break;
    }

    case SDL_TEXTINPUT: {
      // Text typed with the left Alt would be WM_SYSCHAR. The right Alt is
      // AltGr on many layouts and types ordinary characters.
      if (mod_ & KMOD_LALT) break;
      const auto* bytes = reinterpret_cast<const unsigned char*>(event.text.text);
      for (size_t i = 0; bytes[i] != 0;) {
        uint32_t cp;
        size_t len;
        const unsigned char b = bytes[i];
        if (b < 0x80) { cp = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
        else { ++i; continue; }  // a stray continuation byte
        size_t n = 1;
        for (; n < len && (bytes[i + n] & 0xC0) == 0x80; ++n) cp = (cp << 6) | (bytes[i + n] & 0x3F);
        i += n;
        // Windows would give a byte of the ANSI code page; Latin-1 is its
        // common part, anything beyond it has no byte and is dropped.
        if (n == len && cp <= 0xFF) emit(event.text.windowID, WM_CHAR, cp, 0);
      }
      break;
    }

    case SDL_MOUSEMOTION:
      mouseX_ = event.motion.x;
      mouseY_ = event.motion.y;
      buttonsHeld_ = event.motion.state;
      emit(event.motion.windowID, WM_MOUSEMOVE, mouseKeys(), makePointLParam(mouseX_, mouseY_));
      break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = event.button;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (b.button < 1 || b.button > 5) break;
      if (down) buttonsHeld_ |= SDL_BUTTON(b.button);
      else buttonsHeld_ &= ~SDL_BUTTON(b.button);
      mouseX_ = b.x;
      mouseY_ = b.y;
      // The window class asks for no double clicks, so a second click is a
      // plain button-down.
      Message message = 0;
      uint16_t xbutton = 0;
      switch (b.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        case SDL_BUTTON_X1: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; xbutton = XBUTTON1; break;
        case SDL_BUTTON_X2: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; xbutton = XBUTTON2; break;
      }
      emit(b.windowID, message, makeWParam(loWord(mouseKeys()), xbutton), makePointLParam(mouseX_, mouseY_));
      break;
    }

    case SDL_MOUSEWHEEL: {
      const SDL_MouseWheelEvent& w = event.wheel;
      // Only the vertical wheel reaches the engine (WM_MOUSEHWHEEL is not read).
      if (w.y == 0) break;
      const int notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
      const auto delta = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
      emit(w.windowID, WM_MOUSEWHEEL, makeWParam(loWord(mouseKeys()), delta), makePointLParam(mouseX_, mouseY_));
      break;
    }

    case SDL_DROPBEGIN:
      inDrop_ = true;
      dropWindow_ = event.drop.windowID;
      dropFiles_.clear();
      break;

    case SDL_DROPFILE: {
      std::string name = event.drop.file ? event.drop.file : "";
      SDL_free(event.drop.file);
      if (inDrop_) {
        dropFiles_.push_back(std::move(name));
      } else {
        emit(event.drop.windowID, WM_DROPFILES, 0, 0);
        out.back().files.push_back(std::move(name));
      }
      break;
    }

    case SDL_DROPTEXT:
      SDL_free(event.drop.file);
      break;

    case SDL_DROPCOMPLETE:
      if (inDrop_ && !dropFiles_.empty()) {
        emit(dropWindow_, WM_DROPFILES, 0, 0);
        out.back().files = std::move(dropFiles_);
      }
      inDrop_ = false;
      dropFiles_.clear();
      break;

    default:
      break;
  }
}

}  // namespace Thornwick::win
