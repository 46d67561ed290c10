// The null back end; see VirtualPad.h.
#include "platform/pad/VirtualPad.h"

namespace Thornwick::pad {

// Each plug stores the next value of plugs, which is nonzero for read's test, and resets that
// slot's motors.
void VirtualPad::plug(std::uint32_t user) {
  pads[user] = ++plugs;
  running[user] = Vibration{};
}

void VirtualPad::unplug(std::uint32_t user) {
  pads[user] = 0;
  running[user] = Vibration{};
}

void VirtualPad::enable(bool on) {
  switches.push_back(on);
  PadDevice::enable(on);
}

// An unplugged slot leaves reading untouched.
bool VirtualPad::read(std::uint32_t user, Gamepad& reading) {
  if (!pads[user]) return false;
  reading = readings[user];
  return true;
}

// Only user 0's vibrations are logged, in call order.
void VirtualPad::runMotors(std::uint32_t user, const Vibration& vibration) {
  running[user] = vibration;
  if (user == 0) motorLog.push_back(vibration);
}

}  // namespace Thornwick::pad
