#pragma once
// SDL virtual joysticks that stand in for game controllers: sticks, triggers
// and buttons set by hand, every change of the rumble they are asked for
// recorded; and a platform for the input system that reads them.
#include <SDL.h>

#include <ostream>
#include <vector>

#include "platform/window/InputPlatform.h"

namespace Thornwick::pad {

struct Rumble {
  Uint16 low, high;
  bool operator==(const Rumble&) const = default;
};
inline void PrintTo(const Rumble& r, std::ostream* out) {
  *out << "(" << r.low << ", " << r.high << ")";
}

// Only the virtual controllers of the tests, whatever the machine has; call
// before SDL's game controller system starts.
inline void onlyVirtualControllers() { SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0"); }

struct VirtualController {
  // The levels the controller was set to, each change once: SDL itself
  // sends the running level again every two seconds or so of real time,
  // and a test must not depend on how long it took.
  std::vector<Rumble> rumbles;
  int index = -1;
  SDL_Joystick* joystick = nullptr;

  VirtualController() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    desc.userdata = this;
    desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
      auto& log = static_cast<VirtualController*>(self)->rumbles;
      if (log.empty() || log.back() != Rumble{low, high}) log.push_back({low, high});
      return 0;
    };
    index = SDL_JoystickAttachVirtualEx(&desc);
    joystick = SDL_JoystickOpen(index);
  }
  ~VirtualController() { unplug(); }
  VirtualController(const VirtualController&) = delete;
  VirtualController& operator=(const VirtualController&) = delete;

  void unplug() {
    if (!joystick) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  bool plugged() const { return joystick != nullptr; }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down); }
  void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick, a, v); }

  // What SDL does once a rumble has run for the time it was given: the
  // controller is set to rest behind the pad layer's back. The joystick is
  // the one the pad layer's controller holds too.
  void lapse() { SDL_JoystickRumble(joystick, 0, 0, 0); }
  // At rest: never set, or last set to (0, 0).
  bool atRest() const { return rumbles.empty() || rumbles.back() == Rumble{0, 0}; }
};

// The input system's platform without a window: the cursor never moves, no
// key is down.
struct StillPlatform : win::InputPlatform {
  win::CursorPosition cursorPosition() override { return {}; }
  bool altDown() override { return false; }
  void trackMouseEvents() override {}
};

}  // namespace Thornwick::pad
