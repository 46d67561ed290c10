// Packet numbers, the on/off switch and kept motor requests; see XInput.h.
#include "platform/pad/XInput.h"

namespace Thornwick::pad {

PadDevice::Presence PadDevice::attach(std::uint32_t user) {
  User& u = users[user];
  const std::uint64_t now = connection(user);
  if (now == u.connection) return now == 0 ? Presence::Absent : Presence::Present;
  u.connection = now;
  if (now == 0) return Presence::Absent;
  // A new pad starts where the one before it would be now: the kept
  // request is the last the caller made, stops included. A pad comes in at
  // rest, so there is nothing to start when the request is a stop (SDL
  // would not pass that on either).
  if (enabled && u.requested != Vibration{}) runMotors(user, u.requested);
  return Presence::Arrived;
}

std::uint32_t PadDevice::getState(std::uint32_t user, PadState& state) {
  if (user >= kMaxUsers) return kBadArguments;
  Gamepad reading;
  if (attach(user) == Presence::Absent || !read(user, reading)) return kDeviceNotConnected;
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
  // Kept first, so that a pad found just now starts at this request.
  users[user].requested = vibration;
  switch (attach(user)) {
    case Presence::Absent:
      return kDeviceNotConnected;
    case Presence::Arrived:
      return kSuccess;
    case Presence::Present:
      if (enabled) runMotors(user, vibration);
      return kSuccess;
  }
  return kSuccess;
}

void PadDevice::enable(bool on) {
  if (on == enabled) return;
  enabled = on;
  for (std::uint32_t user = 0; user < kMaxUsers; ++user) {
    // A pad found just now was started in the new state already.
    if (attach(user) != Presence::Present) continue;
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
