// XInput's pads on SDL's game controllers; see XInput.h and sdl_pad.h.
//
// SDL reports what XInput does, in other units: triggers 0 to 32767 become
// bytes 0 to 255, and SDL's stick y grows downwards, XInput's upwards, so y
// is negated (SDL's -32768, fully up, becomes 32767). SDL's rumble lasts at
// most about a minute per request while XInput's holds until changed, so a
// running request is issued again well before SDL would stop it. Nothing
// waits for SDL to stop one: every stop is a request of its own, and the
// renewal goes by the engine's clock (platform/os/Clock.h), which tests
// step by hand.
#include "platform/pad/sdl_pad.h"

#include <SDL.h>

#include <array>

#include "platform/os/Clock.h"

namespace Thornwick::pad {

namespace {

// SDL's longest rumble, and the renewal well inside it.
constexpr Uint32 kRumbleMs = 0xFFFF;
constexpr std::int64_t kRumbleRenewSeconds = 30;

struct ButtonBit {
  SDL_GameControllerButton button;
  std::uint16_t mask;
};

constexpr std::array<ButtonBit, 14> kButtons = {{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kDpadRight},
    {SDL_CONTROLLER_BUTTON_START, kStart},
    {SDL_CONTROLLER_BUTTON_BACK, kBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kThumbLeft},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kThumbRight},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kShoulderLeft},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kShoulderRight},
    {SDL_CONTROLLER_BUTTON_A, kA},
    {SDL_CONTROLLER_BUTTON_B, kB},
    {SDL_CONTROLLER_BUTTON_X, kX},
    {SDL_CONTROLLER_BUTTON_Y, kY},
}};

std::uint8_t triggerByte(Sint16 axis) {
  if (axis <= 0) return 0;
  return static_cast<std::uint8_t>((axis * 255 + 16383) / 32767);
}

std::int16_t upwards(Sint16 axis) {
  return axis == -32768 ? std::int16_t(32767) : static_cast<std::int16_t>(-axis);
}

class SdlPad final : public PadDevice {
 public:
  SdlPad() : ready(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}
  ~SdlPad() override {
    for (Slot& slot : slots)
      if (slot.controller) SDL_GameControllerClose(slot.controller);
    if (ready) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  SdlPad(const SdlPad&) = delete;
  SdlPad& operator=(const SdlPad&) = delete;

 protected:
  std::uint64_t connection(std::uint32_t user) override {
    refresh();
    return slots[user].serial;
  }

  // Asked after `connection`, which brought the controllers up to date.
  bool read(std::uint32_t user, Gamepad& reading) override {
    Slot& slot = slots[user];
    if (!slot.controller) return false;
    SDL_GameController* c = slot.controller;
    reading.buttons = 0;
    for (const ButtonBit& b : kButtons)
      if (SDL_GameControllerGetButton(c, b.button)) reading.buttons |= b.mask;
    reading.leftTrigger = triggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    reading.rightTrigger = triggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    reading.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    reading.thumbLY = upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    reading.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    reading.thumbRY = upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    if (slot.running != Vibration{} &&
        os::performanceCounter() - slot.issued > kRumbleRenewSeconds * os::performanceFrequency())
      runMotors(user, slot.running);
    return true;
  }

  void runMotors(std::uint32_t user, const Vibration& vibration) override {
    Slot& slot = slots[user];
    if (!slot.controller) return;
    // A controller without rumble refuses; XInput's results are ignored too.
    SDL_GameControllerRumble(slot.controller, vibration.leftMotorSpeed, vibration.rightMotorSpeed,
                             kRumbleMs);
    slot.running = vibration;
    slot.issued = os::performanceCounter();
  }

 private:
  struct Slot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::uint64_t serial = 0;  // this back end's number for the controller; 0: none
    Vibration running;
    std::int64_t issued = 0;  // engine clock ticks
  };

  // Brings the controllers up to date, lets go of unplugged ones and gives
  // every new one the lowest free index.
  void refresh() {
    if (!ready) return;
    SDL_GameControllerUpdate();
    for (Slot& slot : slots) {
      if (slot.controller && !SDL_GameControllerGetAttached(slot.controller)) {
        SDL_GameControllerClose(slot.controller);
        slot = Slot{};
      }
    }
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
      if (!SDL_IsGameController(index)) continue;
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
      bool held = false;
      Slot* free = nullptr;
      for (Slot& slot : slots) {
        if (slot.controller && slot.id == id) held = true;
        if (!slot.controller && !free) free = &slot;
      }
      if (held) continue;
      if (!free) break;
      if (SDL_GameController* c = SDL_GameControllerOpen(index)) {
        free->controller = c;
        free->id = id;
        free->serial = ++opened;
      }
    }
  }

  bool ready;
  std::array<Slot, kMaxUsers> slots;
  std::uint64_t opened = 0;
};

}  // namespace

std::unique_ptr<XInput> openSdlPad() { return std::make_unique<SdlPad>(); }

XInput& systemPad() {
  // Never destroyed, like the other platform singletons: the input system
  // still switches the pad off while the process exits.
  static XInput* const pad = openSdlPad().release();
  return *pad;
}

}  // namespace Thornwick::pad
