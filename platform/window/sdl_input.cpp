// The input platform on SDL; see InputPlatform.h.
#include <SDL.h>

#include "platform/window/InputPlatform.h"

namespace Thornwick::win {

namespace {

class SdlInputPlatform final : public InputPlatform {
 public:
  SdlInputPlatform() {
    // With a button held, SDL would capture the mouse, and leaving the window
    // would then not be reported: the game relies on the leave to let go of
    // held buttons, as the system it was made for never captured on its own.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  }

  // Over one of our windows, its position plus the pointer's place in it:
  // both follow the window's own pointer events, warps included. Elsewhere
  // the desktop-wide query, which on X11 is refreshed by the raw motion of
  // real pointing devices only (a warp outside our windows goes unseen).
  CursorPosition cursorPosition() override {
    int x = 0, y = 0;
    if (SDL_Window* over = SDL_GetMouseFocus()) {
      int left = 0, top = 0;
      SDL_GetWindowPosition(over, &left, &top);
      SDL_GetMouseState(&x, &y);
      return {left + x, top + y};
    }
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
  }

  bool altDown() override { return (SDL_GetModState() & KMOD_ALT) != 0; }

  bool keyboardFocus() override { return SDL_GetKeyboardFocus() != nullptr; }

  // SDL reports every time the mouse leaves the window, so there is nothing
  // to arm; the one-shot nature of the request is kept by the input system's
  // own tracking flag.
  void trackMouseEvents() override {}
};

}  // namespace

InputPlatform& systemInputPlatform() {
  // Never destroyed: after a fatal error the core shuts the input system
  // down during the process's exit, once the static objects built after the
  // core are gone, and the system still switches the pad off through this.
  static SdlInputPlatform* const platform = new SdlInputPlatform;
  return *platform;
}

}  // namespace Thornwick::win
