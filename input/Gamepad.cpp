// Pad 0 into the input record; see Gamepad.h.
#include "input/Gamepad.h"

#include <array>
#include <string_view>

#include "input/InputState.h"
#include "input/KeyNames.h"

namespace Thornwick {

namespace {

// One gamepad button: its bit in the pad's button mask and the key name whose state that bit
// drives.
struct ButtonKey {
  std::uint16_t mask;
  std::string_view key;
};

// The fourteen digital buttons; triggers and sticks become keys further down.
constexpr std::array<ButtonKey, 14> kButtonKeys = {{
    {pad::kDpadUp, keys::CTRL_DPAD_UP},
    {pad::kDpadDown, keys::CTRL_DPAD_DOWN},
    {pad::kDpadLeft, keys::CTRL_DPAD_LEFT},
    {pad::kDpadRight, keys::CTRL_DPAD_RIGHT},
    {pad::kStart, keys::CTRL_START},
    {pad::kBack, keys::CTRL_BACK},
    {pad::kThumbLeft, keys::CTRL_THUMB_LEFT},
    {pad::kThumbRight, keys::CTRL_THUMB_RIGHT},
    {pad::kShoulderLeft, keys::CTRL_SHOULDER_LEFT},
    {pad::kShoulderRight, keys::CTRL_SHOULDER_RIGHT},
    {pad::kA, keys::CTRL_A},
    {pad::kB, keys::CTRL_B},
    {pad::kX, keys::CTRL_X},
    {pad::kY, keys::CTRL_Y},
}};

// Values strictly inside the dead zone read exactly 0, which the stick rest checks below rely on.
float thumb(std::int16_t axis) {
  const float v = axis * kThumbScale;
  return v > -kThumbDeadZone && v < kThumbDeadZone ? 0.0f : v;
}

// The trigger's key from the byte and the value of the previous read.
void triggerKey(InputState& input, std::string_view key, std::uint8_t byte, float previous) {
  // Pressing needs the previous read at 0, so a trigger held down does not press again; the caller
  // passes the stored value before overwriting it.
  if (byte > 0 && previous == 0.0f) {
    input.key(key) = KeyState::Pressed;
  } else if (byte == 0) {
    // Only a Held key is released; one still Pressed stays so until a read finds it Held.
    std::int32_t& state = input.key(key);
    if (state == KeyState::Held) state = KeyState::Released;
  }
}

}  // namespace

// A failed read or a repeated packet number returns false and changes nothing, lastPacket
// included.
bool readGamepad(pad::XInput& pad, std::uint32_t& lastPacket, InputState& input) {
  pad::PadState state;
  if (pad.getState(0, state) != pad::kSuccess) return false;
  if (state.packetNumber == lastPacket) return false;
  lastPacket = state.packetNumber;
  const pad::Gamepad& g = state.gamepad;

  // A button presses only from Up and releases only from Held, so a held button never presses
  // twice.
  for (const ButtonKey& b : kButtonKeys) {
    std::int32_t& key = input.key(b.key);
    if (g.buttons & b.mask) {
      if (key == KeyState::Up) key = KeyState::Pressed;
    } else if (key == KeyState::Held) {
      key = KeyState::Released;
    }
  }

  triggerKey(input, keys::CTRL_TRIGGER_LEFT, g.leftTrigger, input.ltrigger);
  triggerKey(input, keys::CTRL_TRIGGER_RIGHT, g.rightTrigger, input.rtrigger);
  const float lt = g.leftTrigger * kTriggerScale;
  const float rt = g.rightTrigger * kTriggerScale;
  // Delta is previous minus new: pulling from 0.2 to 0.5 gives -0.3.
  input.ltriggerD = input.ltrigger - lt;
  input.ltrigger = lt;
  input.rtriggerD = input.rtrigger - rt;
  input.rtrigger = rt;

  const float lx = thumb(g.thumbLX), ly = thumb(g.thumbLY);
  const float rx = thumb(g.thumbRX), ry = thumb(g.thumbRY);

  // Rest is judged from the stored values, so this must run before they are overwritten below.
  const bool leftWasAtRest = input.lstickX == 0 && input.lstickY == 0;
  const bool leftAtRest = lx == 0 && ly == 0;
  if (leftWasAtRest && !leftAtRest) {
    input.key(keys::CTRL_STICK_LEFT) = KeyState::Pressed;
    // Direction keys press only on the read that leaves rest; swinging from right to forward
    // without passing rest presses nothing new.
    if (lx > kStickDirection) input.key(keys::STICK_LEFT_RIGHT) = KeyState::Pressed;
    if (lx < -kStickDirection) input.key(keys::STICK_LEFT_LEFT) = KeyState::Pressed;
    if (ly > kStickDirection) input.key(keys::STICK_LEFT_FORWARD) = KeyState::Pressed;
    if (ly < -kStickDirection) input.key(keys::STICK_LEFT_BACKWARD) = KeyState::Pressed;
  } else if (input.key(keys::CTRL_STICK_LEFT) == KeyState::Held && leftAtRest) {
    // All four directions, pressed or not: a released binding on a
    // direction fires whenever the stick comes back to rest.
    for (std::string_view key : {keys::CTRL_STICK_LEFT, keys::STICK_LEFT_BACKWARD,
                                 keys::STICK_LEFT_RIGHT, keys::STICK_LEFT_LEFT,
                                 keys::STICK_LEFT_FORWARD})
      input.key(key) = KeyState::Released;
  }

  const bool rightWasAtRest = input.rstickX == 0 && input.rstickY == 0;
  const bool rightAtRest = rx == 0 && ry == 0;
  // The right stick has no direction keys, only its own press and release.
  if (rightWasAtRest && !rightAtRest) {
    input.key(keys::CTRL_STICK_RIGHT) = KeyState::Pressed;
  } else if (input.key(keys::CTRL_STICK_RIGHT) == KeyState::Held && rightAtRest) {
    input.key(keys::CTRL_STICK_RIGHT) = KeyState::Released;
  }

  // Same sign as the trigger deltas: previous minus new.
  input.lstickDx = input.lstickX - lx;
  input.lstickDy = input.lstickY - ly;
  input.rstickDx = input.rstickX - rx;
  input.rstickDy = input.rstickY - ry;
  input.lstickX = lx;
  input.lstickY = ly;
  input.rstickX = rx;
  input.rstickY = ry;
  return true;
}

}  // namespace Thornwick
