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
  // A new pad at that index (none until the test plugs one in), at rest:
  // plugging again without unplugging swaps the pad for another.
  void plug(std::uint32_t user = 0);
  void unplug(std::uint32_t user = 0);
  bool isPlugged(std::uint32_t user = 0) const { return pads[user] != 0; }

  // What each index reads while a pad is there.
  std::array<Gamepad, kMaxUsers> readings{};

  // Every switch, in order.
  std::vector<bool> switches;
  // Every setting of user 0's motors, in order: the requests that reached
  // them, the stops and restarts of the switch and the start of a pad
  // plugged in.
  std::vector<Vibration> motorLog;

  // What the motors of that pad run now.
  Vibration motors(std::uint32_t user = 0) const { return running[user]; }

  void enable(bool on) override;

 protected:
  std::uint64_t connection(std::uint32_t user) override { return pads[user]; }
  bool read(std::uint32_t user, Gamepad& reading) override;
  void runMotors(std::uint32_t user, const Vibration& vibration) override;

 private:
  std::array<std::uint64_t, kMaxUsers> pads{};  // 0: none
  std::uint64_t plugs = 0;
  std::array<Vibration, kMaxUsers> running{};
};

}  // namespace Thornwick::pad
