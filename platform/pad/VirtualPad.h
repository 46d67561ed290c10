#pragma once
// The pad layer's null back end: pads a test plugs in and moves by hand, and
// a record of what was asked of them. It keeps every rule of XInput.h
// (packet numbers, the on/off switch, kept motor requests), so the engine
// sees it exactly as it sees a real pad.
#include <array>
#include <vector>

#include "platform/pad/XInput.h"

namespace Thornwick::pad {

class VirtualPad : public PadDevice {
 public:
  // Which indices have a pad (none until the test plugs one in), and what
  // each reads now.
  std::array<bool, kMaxUsers> plugged{};
  std::array<Gamepad, kMaxUsers> readings{};

  // Every switch, in order.
  std::vector<bool> switches;
  // Every setting of user 0's motors, in order: the requests that reached
  // them and the stops and restarts of the switch.
  std::vector<Vibration> motorLog;

  // What the motors of that pad run now.
  Vibration motors(std::uint32_t user = 0) const { return running[user]; }

  void enable(bool on) override;

 protected:
  bool read(std::uint32_t user, Gamepad& reading) override;
  void runMotors(std::uint32_t user, const Vibration& vibration) override;
  bool connected(std::uint32_t user) override { return plugged[user]; }

 private:
  std::array<Vibration, kMaxUsers> running{};
};

}  // namespace Thornwick::pad
