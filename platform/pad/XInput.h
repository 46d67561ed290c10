#pragma once
// The game pad as the engine reads and drives it: XInput's model, under
// names of our own. Up to four pads (user indices 0 to 3); each reports a
// packet number that moves on whenever what it reports changes, its buttons
// as XInput's bit masks, its triggers as bytes (0 to 255) and its thumb
// sticks as signed 16-bit axes with y positive upwards. Each has two motors:
// the left one is the low-frequency rumble, the right one the high-frequency.
//
// What stays true, as with XInput:
// - A motor request holds until the next one; nothing times out.
// - Switched off (`enable(false)`, the window lost focus), every connected
//   pad reads neutral (all zero) and its motors stop; requests made while
//   off are kept, and the last one runs again when switched back on.
// - A pad that is not there answers kDeviceNotConnected and fills nothing.
//   A motor request for it is kept all the same (it still answers
//   kDeviceNotConnected), and a pad plugged in at that index starts at the
//   last request (at rest while switched off). Dropping it instead would
//   keep the level from before the pad went: the stop that ended a rumble
//   while no pad was there would be lost, and a pad plugged in later would
//   take up a rumble nobody asks for any more.
//
// Back ends: the SDL game controller (systemPad), a virtual pad for tests
// (VirtualPad.h), and noPad, which never has a pad.
#include <array>
#include <cstdint>
#include <optional>

namespace Thornwick::pad {

constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kBadArguments = 160;
constexpr std::uint32_t kDeviceNotConnected = 1167;

constexpr std::uint32_t kMaxUsers = 4;

// Button bits, XInput's published masks.
constexpr std::uint16_t kDpadUp = 0x0001;
constexpr std::uint16_t kDpadDown = 0x0002;
constexpr std::uint16_t kDpadLeft = 0x0004;
constexpr std::uint16_t kDpadRight = 0x0008;
constexpr std::uint16_t kStart = 0x0010;
constexpr std::uint16_t kBack = 0x0020;
constexpr std::uint16_t kThumbLeft = 0x0040;
constexpr std::uint16_t kThumbRight = 0x0080;
constexpr std::uint16_t kShoulderLeft = 0x0100;
constexpr std::uint16_t kShoulderRight = 0x0200;
constexpr std::uint16_t kA = 0x1000;
constexpr std::uint16_t kB = 0x2000;
constexpr std::uint16_t kX = 0x4000;
constexpr std::uint16_t kY = 0x8000;

struct Gamepad {
  std::uint16_t buttons = 0;
  std::uint8_t leftTrigger = 0, rightTrigger = 0;
  std::int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
  friend bool operator==(const Gamepad&, const Gamepad&) = default;
};

struct PadState {
  std::uint32_t packetNumber = 0;
  Gamepad gamepad;
};

struct Vibration {
  std::uint16_t leftMotorSpeed = 0;   // low frequency
  std::uint16_t rightMotorSpeed = 0;  // high frequency
  friend bool operator==(const Vibration&, const Vibration&) = default;
};

class XInput {
 public:
  virtual ~XInput() = default;
  // kSuccess and the pad's state, kDeviceNotConnected, or kBadArguments for
  // a user index of 4 or more.
  virtual std::uint32_t getState(std::uint32_t user, PadState& state) = 0;
  virtual std::uint32_t setState(std::uint32_t user, const Vibration& vibration) = 0;
  virtual void enable(bool enabled) = 0;
};

// The rules above on top of a device that can only be read and have its
// motors set: packet numbers, the on/off switch and the kept requests. A
// back end supplies `connection`, `read` and `runMotors`.
class PadDevice : public XInput {
 public:
  std::uint32_t getState(std::uint32_t user, PadState& state) override;
  std::uint32_t setState(std::uint32_t user, const Vibration& vibration) override;
  void enable(bool enabled) override;

 protected:
  // Which pad is at that index now, without reading it: 0 when none, else
  // a number that no other pad plugged in before at any index had, so a pad
  // swapped for another between two calls is still seen to be new. Every
  // call above asks this first, so a back end brings its view of the pads
  // up to date here.
  virtual std::uint64_t connection(std::uint32_t user) = 0;
  // The pad's reading now; false when no pad is there.
  virtual bool read(std::uint32_t user, Gamepad& reading) = 0;
  // Sets the motors of a pad that is there.
  virtual void runMotors(std::uint32_t user, const Vibration& vibration) = 0;

 private:
  enum class Presence { Absent, Arrived, Present };
  // Whether a pad is there; one that was not there at the last call has
  // had its motors started when the kept request and the switch say so.
  Presence attach(std::uint32_t user);

  struct User {
    std::uint32_t packetNumber = 0;  // counts on across reconnections
    std::optional<Gamepad> reported;
    Vibration requested;          // the last request, with a pad or without
    std::uint64_t connection = 0;  // the pad seen there at the last call
  };
  std::array<User, kMaxUsers> users;
  bool enabled = true;
};

// The platform's pads, on SDL's game controllers: the first controller found
// becomes user 0, the next user 1, and a controller plugged in later takes
// the lowest free index. Valid for the whole process.
XInput& systemPad();

// A back end without pads: every index reads as not connected.
XInput& noPad();

}  // namespace Thornwick::pad
