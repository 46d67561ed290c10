// Pad 0 into key states and action values: buttons, triggers, sticks, dead
// zones, packet numbers, a missing pad and the window's focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputFixture.h"
#include "input/ActionBindings.h"
#include "input/Gamepad.h"
#include "platform/pad/XInput.h"

namespace Thornwick::testing {
namespace {

using pad::Gamepad;

// A pad that reports exactly the packets a test hands it.
struct ScriptedPad : pad::XInput {
  pad::PadState state;
  bool connected = true;
  std::uint32_t getState(std::uint32_t user, pad::PadState& out) override {
    if (user != 0 || !connected) return pad::kDeviceNotConnected;
    out = state;
    return pad::kSuccess;
  }
  std::uint32_t setState(std::uint32_t, const pad::Vibration&) override { return pad::kSuccess; }
  void enable(bool) override {}
};

class GamepadTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    pad.plug();
  }
  // One frame with the pad reading g.
  void poll(const Gamepad& g) {
    pad.readings[0] = g;
    frame();
  }
  static Gamepad buttons(std::uint16_t bits) {
    Gamepad g;
    g.buttons = bits;
    return g;
  }
  static Gamepad triggers(std::uint8_t left, std::uint8_t right) {
    Gamepad g;
    g.leftTrigger = left;
    g.rightTrigger = right;
    return g;
  }
  static Gamepad sticks(std::int16_t lx, std::int16_t ly, std::int16_t rx = 0, std::int16_t ry = 0) {
    Gamepad g;
    g.thumbLX = lx;
    g.thumbLY = ly;
    g.thumbRX = rx;
    g.thumbRY = ry;
    return g;
  }
};

TEST_F(GamepadTest, EveryButtonIsPressedOnceHeldAndReleased) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {0x0001, "INPUT_CTRL_DPAD_UP"},       {0x0002, "INPUT_CTRL_DPAD_DOWN"},
      {0x0004, "INPUT_CTRL_DPAD_LEFT"},     {0x0008, "INPUT_CTRL_DPAD_RIGHT"},
      {0x0010, "INPUT_CTRL_START"},         {0x0020, "INPUT_CTRL_BACK"},
      {0x0040, "INPUT_CTRL_THUMB_LEFT"},    {0x0080, "INPUT_CTRL_THUMB_RIGHT"},
      {0x0100, "INPUT_CTRL_SHOULDER_LEFT"}, {0x0200, "INPUT_CTRL_SHOULDER_RIGHT"},
      {0x1000, "INPUT_CTRL_A"},             {0x2000, "INPUT_CTRL_B"},
      {0x4000, "INPUT_CTRL_X"},             {0x8000, "INPUT_CTRL_Y"},
  };
  for (const auto& [bit, key] : cases) {
    inputState() = InputState{};
    // Pressed, held with the packet unchanged and with other buttons
    // changing it, released, up.
    const std::vector<std::pair<std::uint16_t, int>> frames = {
        {bit, 2}, {bit, 1}, {std::uint16_t(bit | (bit == 1 ? 2 : 1)), 1}, {0, 3}, {0, 0}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
      poll(buttons(frames[i].first));
      EXPECT_EQ(input.seen(key), frames[i].second) << key << " frame " << i;
    }
  }
}

TEST_F(GamepadTest, APacketAlreadySeenIsNotRead) {
  ScriptedPad scripted;
  RecordingInput reader{platform, scripted};
  auto pollPacket = [&](std::uint32_t packet, Gamepad g) {
    scripted.state = {packet, g};
    reader.turns.clear();
    reader.update();
  };
  pollPacket(5, buttons(pad::kA));
  EXPECT_EQ(reader.seen("INPUT_CTRL_A"), 2);
  // Let go and pressed again between two polls of one packet: not seen.
  pollPacket(5, buttons(0));
  EXPECT_EQ(reader.seen("INPUT_CTRL_A"), 1);
  pollPacket(6, buttons(0));
  EXPECT_EQ(reader.seen("INPUT_CTRL_A"), 3);

  // The values and deltas of the last packet read stay while none is new.
  pollPacket(7, triggers(0, 255));
  pollPacket(7, triggers(0, 0));
  EXPECT_EQ(inputState().rtrigger, 255 * kTriggerScale);
  EXPECT_EQ(inputState().rtriggerD, -(255 * kTriggerScale));
  // Packet 0 is a packet like another once something else was seen.
  pollPacket(0, triggers(0, 0));
  EXPECT_EQ(inputState().rtrigger, 0.0f);
}

TEST_F(GamepadTest, TriggersValuesDeltasAndKeys) {
  struct Frame {
    std::uint8_t left, right;
    int leftKey, rightKey;  // at their turns; -1 no entry yet
  };
  const std::vector<Frame> frames = {
      {0, 255, 0, 2},  // from rest to full at once
      {128, 255, 2, 1},
      {128, 10, 1, 1},  // partly let go: still held
      {0, 0, 3, 3},
      {0, 10, 0, 2},
      {1, 0, 2, 3},
  };
  float left = 0, right = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    poll(triggers(frames[i].left, frames[i].right));
    const InputState& s = inputState();
    const float l = frames[i].left * kTriggerScale, r = frames[i].right * kTriggerScale;
    EXPECT_EQ(s.ltrigger, l) << i;
    EXPECT_EQ(s.rtrigger, r) << i;
    EXPECT_EQ(s.ltriggerD, left - l) << i;  // previous minus current
    EXPECT_EQ(s.rtriggerD, right - r) << i;
    EXPECT_EQ(input.seen("INPUT_CTRL_TRIGGER_LEFT"), frames[i].leftKey) << i;
    EXPECT_EQ(input.seen("INPUT_CTRL_TRIGGER_RIGHT"), frames[i].rightKey) << i;
    left = l;
    right = r;
  }
  EXPECT_FLOAT_EQ(255 * kTriggerScale, 1.0f);
}

TEST_F(GamepadTest, StickAxesScaleAndDeadZone) {
  struct Case {
    std::int16_t axis;
    float value;
  };
  const std::vector<Case> cases = {
      {0, 0.0f},      {7000, 0.0f},   {-7000, 0.0f},  {7848, 0.0f},
      {-7848, 0.0f},  {8000, 8000 * kThumbScale},     {-8000, -8000 * kThumbScale},
      {32767, 32767 * kThumbScale}, {-32768, -32768 * kThumbScale},
  };
  EXPECT_NEAR(kThumbDeadZone, 0.2395398f, 1e-7f);
  for (const Case& c : cases) {
    // The same rule on every axis, each on its own.
    inputState() = InputState{};
    poll(sticks(c.axis, 20000, -20000, c.axis));
    const InputState& s = inputState();
    EXPECT_EQ(s.lstickX, c.value) << c.axis;
    EXPECT_EQ(s.rstickY, c.value) << c.axis;
    EXPECT_EQ(s.lstickY, 20000 * kThumbScale) << c.axis;
    EXPECT_EQ(s.rstickX, -20000 * kThumbScale) << c.axis;
    inputState() = InputState{};
    poll(sticks(20000, c.axis, c.axis, 20000));
    EXPECT_EQ(inputState().lstickY, c.value) << c.axis;
    EXPECT_EQ(inputState().rstickX, c.value) << c.axis;
  }
}

TEST_F(GamepadTest, LeftStickKeysAndDeltas) {
  struct Frame {
    std::int16_t x, y;
    // At their turns: the stick, right, left, forward, backward.
    int stick, right, left, forward, backward;
  };
  const std::vector<Frame> frames = {
      // Pushed slowly to the right: the stick is pressed as it leaves the
      // dead zone, the direction not at all, since x was not past 0.5 then.
      {10000, 0, 2, -1, -1, -1, -1},
      {30000, 0, 1, -1, -1, -1, -1},
      // Back to rest: the stick and all four directions are released.
      {0, 0, 3, 3, 3, 3, 3},
      {0, 100, 0, 0, 0, 0, 0},  // inside the dead zone is rest
      // A flick up and left, past 0.5 on both axes in the first poll.
      {-30000, 30000, 2, 0, 2, 2, 0},
      {-31000, 30000, 1, 0, 1, 1, 0},
      {0, 5000, 3, 3, 3, 3, 3},
      {0, -20000, 2, 0, 0, 0, 2},
  };
  float px = 0, py = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    poll(sticks(f.x, f.y));
    const InputState& s = inputState();
    const float x = (f.x > -7849 && f.x < 7849) ? 0.0f : f.x * kThumbScale;
    const float y = (f.y > -7849 && f.y < 7849) ? 0.0f : f.y * kThumbScale;
    EXPECT_EQ(s.lstickX, x) << i;
    EXPECT_EQ(s.lstickY, y) << i;
    EXPECT_EQ(s.lstickDx, px - x) << i;
    EXPECT_EQ(s.lstickDy, py - y) << i;
    EXPECT_EQ(input.seen("INPUT_CTRL_STICK_LEFT"), f.stick) << i;
    EXPECT_EQ(input.seen("INPUT_STICK_LEFT_RIGHT"), f.right) << i;
    EXPECT_EQ(input.seen("INPUT_STICK_LEFT_LEFT"), f.left) << i;
    EXPECT_EQ(input.seen("INPUT_STICK_LEFT_FORWARD"), f.forward) << i;
    EXPECT_EQ(input.seen("INPUT_STICK_LEFT_BACKWARD"), f.backward) << i;
    EXPECT_EQ(input.seen("INPUT_CTRL_STICK_RIGHT"), 0) << i;
    px = x;
    py = y;
  }
}

TEST_F(GamepadTest, RightStickKeyAndDeltas) {
  struct Frame {
    std::int16_t x, y;
    int stick;
  };
  const std::vector<Frame> frames = {
      {0, 9000, 2}, {-32768, 32767, 1}, {100, -100, 3}, {0, 0, 0}, {20000, 0, 2},
      {-32768, 0, 1},
  };
  float px = 0, py = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    poll(sticks(0, 0, frames[i].x, frames[i].y));
    const InputState& s = inputState();
    const float x = (frames[i].x > -7849 && frames[i].x < 7849) ? 0.0f : frames[i].x * kThumbScale;
    const float y = (frames[i].y > -7849 && frames[i].y < 7849) ? 0.0f : frames[i].y * kThumbScale;
    EXPECT_EQ(s.rstickDx, px - x) << i;
    EXPECT_EQ(s.rstickDy, py - y) << i;
    EXPECT_EQ(input.seen("INPUT_CTRL_STICK_RIGHT"), frames[i].stick) << i;
    EXPECT_EQ(input.seen("INPUT_CTRL_STICK_LEFT"), 0) << i;  // the left stick never left rest
    px = x;
    py = y;
  }
}

TEST_F(GamepadTest, WithoutAPadNothingChanges) {
  pad.unplug();
  InputState& s = inputState();
  s.ltrigger = 0.5f;
  s.lstickX = -0.75f;
  s.rstickDy = 0.125f;
  s.key("INPUT_CTRL_A") = KeyState::Held;
  pad.readings[0] = buttons(0);
  frame();
  EXPECT_EQ(s.ltrigger, 0.5f);
  EXPECT_EQ(s.lstickX, -0.75f);
  EXPECT_EQ(s.rstickDy, 0.125f);
  EXPECT_EQ(input.seen("INPUT_CTRL_A"), 1);
  EXPECT_EQ(stateOf("INPUT_CTRL_B"), -1);

  // Plugged in: read at once.
  pad.plug();
  frame();
  EXPECT_EQ(input.seen("INPUT_CTRL_A"), 3);
  EXPECT_EQ(s.ltrigger, 0.0f);
  EXPECT_EQ(s.ltriggerD, 0.5f);
  EXPECT_EQ(s.lstickDx, -0.75f);
}

TEST_F(GamepadTest, LosingTheFocusSilencesThePadUntilItComesBack) {
  input.init();
  Gamepad held = buttons(pad::kA);
  held.rightTrigger = 200;
  poll(held);
  poll(held);
  ASSERT_EQ(input.seen("INPUT_CTRL_A"), 1);

  Core::instance().eventHandler.send("focus_lost", 0x28);
  Core::instance().eventHandler.update();
  EXPECT_EQ(pad.switches.back(), false);
  // The pad reads neutral while switched off: nothing is pressed or held.
  poll(held);
  EXPECT_EQ(input.seen("INPUT_CTRL_A"), 0);
  EXPECT_EQ(input.seen("INPUT_CTRL_TRIGGER_RIGHT"), 0);
  EXPECT_EQ(inputState().rtrigger, 0.0f);

  // Back in focus with the button and trigger still held: pressed anew.
  Core::instance().eventHandler.send("focus_gained", 0x28);
  Core::instance().eventHandler.update();
  poll(held);
  EXPECT_EQ(input.seen("INPUT_CTRL_A"), 2);
  EXPECT_EQ(input.seen("INPUT_CTRL_TRIGGER_RIGHT"), 2);
  EXPECT_EQ(inputState().rtrigger, 200 * kTriggerScale);
  input.shutdown();
}

TEST_F(GamepadTest, PadValuesReachTheBoundActions) {
  poll(sticks(0, 0, -16000, 0));
  Gamepad g = triggers(51, 0);
  g.thumbRX = -16000;
  g.thumbLY = 32767;
  poll(g);
  const RawStore pack = axisArgs(inputState());
  EXPECT_EQ(pack.getF("ltrigger"), 51 * kTriggerScale);
  EXPECT_EQ(pack.getF("ltrigger_d"), -(51 * kTriggerScale));
  EXPECT_EQ(pack.getF("rtrigger"), 0.0f);
  EXPECT_EQ(pack.getF("rstick_x"), -16000 * kThumbScale);
  EXPECT_EQ(pack.getF("rstick_dx"), 0.0f);
  EXPECT_EQ(pack.getF("lstick_y"), 32767 * kThumbScale);
  EXPECT_EQ(pack.getF("lstick_dy"), -(32767 * kThumbScale));
}

}  // namespace
}  // namespace Thornwick::testing
