// Packet numbers, the on/off switch and kept motor requests; see XInput.h.
#include "platform/pad/XInput.h"

namespace Thornwick::pad {

std::uint32_t PadDevice::getState(std::uint32_t user, PadState& state) {
  if (user >= kMaxUsers) return kBadArguments;
  Gamepad reading;
  if (!read(user, reading)) return kDeviceNotConnected;
  if (!enabled) reading = Gamepad{};
  User& u = users[user];
  // A change of what is reported is a new packet, the change to neutral on
  // switching off included, so a reader that skips repeated packets still
  // sees every button let go.
  if (!u.reported || *u.reported != reading) {
    ++u.packetNumber;
    if (u.packetNumber == 0) u.packetNumber = 1;  // 0 reads as "never seen"
    u.reported = reading;
  }
  state.packetNumber = u.packetNumber;
  state.gamepad = reading;
  return kSuccess;
}

std::uint32_t PadDevice::setState(std::uint32_t user, const Vibration& vibration) {
  if (user >= kMaxUsers) return kBadArguments;
  if (!connected(user)) return kDeviceNotConnected;
  users[user].requested = vibration;
  if (enabled) runMotors(user, vibration);
  return kSuccess;
}

void PadDevice::enable(bool on) {
  if (on == enabled) return;
  enabled = on;
  for (std::uint32_t user = 0; user < kMaxUsers; ++user) {
    if (!connected(user)) continue;
    runMotors(user, on ? users[user].requested : Vibration{});
  }
}

namespace {

class NoPad final : public XInput {
 public:
  std::uint32_t getState(std::uint32_t user, PadState&) override {
    return user < kMaxUsers ? kDeviceNotConnected : kBadArguments;
  }
  std::uint32_t setState(std::uint32_t user, const Vibration&) override {
    return user < kMaxUsers ? kDeviceNotConnected : kBadArguments;
  }
  void enable(bool) override {}
};

}  // namespace

XInput& noPad() {
  static NoPad none;
  return none;
}

}  // namespace Thornwick::pad
