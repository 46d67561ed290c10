// Keyboard and mouse window messages turned into key states, and typed
// characters into "typewriter".
//
// The window procedure calls this for every input message of a frame before
// `Input::update` runs in that frame, so a state set here is what the
// frame's bindings see; `Input::update` ages it afterwards.
//
// Key-down and button-down differ on purpose: a held key stays held on a
// repeated key-down (auto-repeat must not press again), while a button that
// reads pressed becomes held and any other button state becomes pressed.
// Key-up sets released even from up; button-up only from a state that is
// not up.
#include <cstdint>
#include <string_view>

#include "core/Core.h"
#include "core/RawStore.h"
#include "input/Input.h"
#include "input/InputState.h"
#include "input/KeyMapping.h"
#include "input/KeyNames.h"
#include "platform/window/Messages.h"

namespace Thornwick {

namespace {

void buttonDown(std::string_view name) {
  std::int32_t& s = inputState().key(name);
  s = s == KeyState::Pressed ? KeyState::Held : KeyState::Pressed;
}

void buttonUp(std::string_view name) {
  std::int32_t& s = inputState().key(name);
  if (s != KeyState::Up) s = KeyState::Released;
}

std::string_view extraButton(win::WParam wParam) {
  switch (win::hiWord(wParam)) {
    case win::XBUTTON1: return keys::MS_BBUTTON;
    case win::XBUTTON2: return keys::MS_FBUTTON;
    default: return {};
  }
}

void sendTypewriter(win::WParam wParam) {
  // The game's text is 8-bit. A window gives characters as bytes; a value
  // past 0xFF could only come from a wider source, and taking its low byte
  // would type another letter (U+0141 would become 'A'), so it is dropped.
  if (wParam > 0xFF) return;
  RawStore args;
  args.setChar("key", static_cast<char>(wParam & 0xFF));
  Core::instance().eventHandler.sendWith("typewriter", 4, args);
}

}  // namespace

void translateWindowMessage(win::Message message, win::WParam wParam) {
  InputState& input = inputState();
  using namespace win;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      std::string_view name = keyNameForVirtualKey(wParam);
      if (name.empty()) return;
      std::int32_t& s = input.key(name);
      if (s != KeyState::Held) s = KeyState::Pressed;
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      std::string_view name = keyNameForVirtualKey(wParam);
      if (!name.empty()) input.key(name) = KeyState::Released;
      return;
    }
    case WM_CHAR:
      sendTypewriter(wParam);
      return;
    case WM_MOUSEMOVE:
      // Movement itself is measured from the cursor position each update;
      // here only the leave notification is asked for again.
      if (!input.trackingArmed) {
        input.trackingArmed = true;
        if (Input* system = Input::instance()) system->trackMouseEvents();
      }
      return;
    case WM_LBUTTONDOWN: buttonDown(keys::MS_LBUTTON); return;
    case WM_RBUTTONDOWN: buttonDown(keys::MS_RBUTTON); return;
    case WM_MBUTTONDOWN: buttonDown(keys::MS_MBUTTON); return;
    case WM_LBUTTONUP: buttonUp(keys::MS_LBUTTON); return;
    case WM_RBUTTONUP: buttonUp(keys::MS_RBUTTON); return;
    case WM_MBUTTONUP: buttonUp(keys::MS_MBUTTON); return;
    case WM_XBUTTONDOWN:
      if (std::string_view name = extraButton(wParam); !name.empty()) buttonDown(name);
      return;
    case WM_XBUTTONUP:
      if (std::string_view name = extraButton(wParam); !name.empty()) buttonUp(name);
      return;
    case WM_MOUSEWHEEL:
      // Set, not added: of two notches in one frame the last one counts.
      input.wheelDelta = static_cast<std::int16_t>(win::hiWord(wParam));
      return;
    case WM_MOUSELEAVE:
      // No button-up reaches a window the mouse has left, so everything the
      // mouse holds is let go here.
      for (std::string_view name : {keys::MS_LBUTTON, keys::MS_RBUTTON, keys::MS_MBUTTON,
                                    keys::MS_BBUTTON, keys::MS_FBUTTON, keys::MS_MOVE_X,
                                    keys::MS_MOVE_Y, keys::MS_MOVE_XY, keys::MS_WHEEL})
        buttonUp(name);
      input.trackingArmed = false;
      return;
    default:  // WM_DEADCHAR, hover, hot keys and the rest: nothing
      return;
  }
}

}  // namespace Thornwick
