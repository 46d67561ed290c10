// The SDL back end on virtual joysticks: buttons to XInput's bits, triggers
// to bytes, y turned upwards, packet numbers, rumble on the two motors and
// its renewal, the on/off switch, plugging and unplugging; and the input
// system reading it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Core.h"
#include "input/Gamepad.h"
#include "input/Input.h"
#include "input/InputState.h"
#include "platform/pad/sdl_pad.h"
#include "SdlVirtualController.h"
#include "support/FakeClock.h"

namespace Thornwick::pad {
namespace {

class SdlPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    onlyVirtualControllers();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    controller = std::make_unique<VirtualController>();
    ASSERT_GE(controller->index, 0) << SDL_GetError();
    pads = openSdlPad();
  }
  void TearDown() override {
    pads.reset();
    controller.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  PadState read() {
    PadState s;
    EXPECT_EQ(pads->getState(0, s), kSuccess);
    return s;
  }

  std::unique_ptr<VirtualController> controller;
  std::unique_ptr<XInput> pads;
};

TEST_F(SdlPadTest, ButtonsAreXInputsBits) {
  const std::vector<std::pair<SDL_GameControllerButton, std::uint16_t>> cases = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
      {SDL_CONTROLLER_BUTTON_START, 0x0010},        {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
      {SDL_CONTROLLER_BUTTON_A, 0x1000},            {SDL_CONTROLLER_BUTTON_B, 0x2000},
      {SDL_CONTROLLER_BUTTON_X, 0x4000},            {SDL_CONTROLLER_BUTTON_Y, 0x8000},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0x0000},  // XInput has no bit for it
  };
  for (const auto& [button, bit] : cases) {
    controller->button(button, true);
    EXPECT_EQ(read().gamepad.buttons, bit) << button;
    controller->button(button, false);
    EXPECT_EQ(read().gamepad.buttons, 0) << button;
  }
}

TEST_F(SdlPadTest, TriggersAndSticksAsXInputGivesThem) {
  struct Case {
    Sint16 stick;
    Sint16 trigger;  // as the game controller reports it, 0 to 32767
    std::uint8_t byte;
    std::int16_t x, y;  // y grows upwards
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0},
      {32767, 32767, 255, 32767, -32767},
      {-32768, 0, 0, -32768, 32767},
      {16384, 16448, 128, 16384, -16384},
      {128, 128, 1, 128, -128},
  };
  for (const Case& c : cases) {
    // A virtual trigger axis runs -32768 to 32767 for the controller's 0 to
    // 32767.
    const Sint16 raw = static_cast<Sint16>(c.trigger * 2 - 32768);
    controller->axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, raw);
    controller->axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, raw);
    controller->axis(SDL_CONTROLLER_AXIS_LEFTX, c.stick);
    controller->axis(SDL_CONTROLLER_AXIS_LEFTY, c.stick);
    controller->axis(SDL_CONTROLLER_AXIS_RIGHTX, c.stick);
    controller->axis(SDL_CONTROLLER_AXIS_RIGHTY, c.stick);
    const Gamepad g = read().gamepad;
    EXPECT_EQ(g.leftTrigger, c.byte) << c.trigger;
    EXPECT_EQ(g.rightTrigger, c.byte) << c.trigger;
    EXPECT_EQ(g.thumbLX, c.x) << c.stick;
    EXPECT_EQ(g.thumbLY, c.y) << c.stick;
    EXPECT_EQ(g.thumbRX, c.x) << c.stick;
    EXPECT_EQ(g.thumbRY, c.y) << c.stick;
  }
}

TEST_F(SdlPadTest, ThePacketNumberMovesOnOnlyWithAChange) {
  const std::uint32_t first = read().packetNumber;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(read().packetNumber, first);
  controller->button(SDL_CONTROLLER_BUTTON_A, true);
  const std::uint32_t second = read().packetNumber;
  EXPECT_NE(second, first);
  EXPECT_EQ(read().packetNumber, second);
}

TEST_F(SdlPadTest, MotorsSwitchAndPlugging) {
  // Left is the low-frequency motor, right the high-frequency one.
  EXPECT_EQ(pads->setState(0, {1000, 60000}), kSuccess);
  EXPECT_EQ(controller->rumbles, (std::vector<Rumble>{{1000, 60000}}));

  // Switched off: neutral readings, motors stopped; a request is kept.
  controller->button(SDL_CONTROLLER_BUTTON_B, true);
  controller->axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);  // fully pressed
  const std::uint32_t before = read().packetNumber;
  pads->enable(false);
  PadState off = read();
  EXPECT_EQ(off.gamepad, Gamepad{});
  EXPECT_NE(off.packetNumber, before);  // the change to neutral is a packet
  EXPECT_EQ(pads->setState(0, {2000, 3000}), kSuccess);
  EXPECT_EQ(controller->rumbles.back(), (Rumble{0, 0}));
  pads->enable(true);
  EXPECT_EQ(controller->rumbles.back(), (Rumble{2000, 3000}));
  EXPECT_EQ(read().gamepad.buttons, kB);

  // Other indices, and the pad gone.
  PadState s;
  EXPECT_EQ(pads->getState(1, s), kDeviceNotConnected);
  EXPECT_EQ(pads->getState(4, s), kBadArguments);
  EXPECT_EQ(pads->setState(4, {}), kBadArguments);
  controller->unplug();
  EXPECT_EQ(pads->getState(0, s), kDeviceNotConnected);
  // Nobody takes the request, but it is the one in force.
  EXPECT_EQ(pads->setState(0, {1, 1}), kDeviceNotConnected);

  // A pad plugged in later becomes user 0, running what was last asked for.
  VirtualController again;
  again.button(SDL_CONTROLLER_BUTTON_X, true);
  EXPECT_EQ(read().gamepad.buttons, kX);
  EXPECT_EQ(again.rumbles, (std::vector<Rumble>{{1, 1}}));
  EXPECT_EQ(pads->setState(0, {7, 8}), kSuccess);
  EXPECT_EQ(again.rumbles, (std::vector<Rumble>{{1, 1}, {7, 8}}));
}

// SDL ends every rumble after at most 65.535 s of its own; XInput's last
// until changed. `lapse` does to the controller what SDL does then, and the
// engine's clock moves by hand, past every one of those lapses.
TEST_F(SdlPadTest, ALevelHoldsUntilChangedAndOnlyARunningOneIsRenewed) {
  Thornwick::testing::FakeClock clock;
  constexpr double kWithinSdlsLongest = 60;
  auto later = [&] {
    clock.advanceSeconds(kWithinSdlsLongest);
    read();
  };

  ASSERT_EQ(pads->setState(0, {1000, 2000}), kSuccess);
  for (int lapse = 0; lapse < 3; ++lapse) {
    controller->lapse();
    EXPECT_EQ(controller->rumbles.back(), (Rumble{0, 0}));
    later();
    EXPECT_EQ(controller->rumbles.back(), (Rumble{1000, 2000})) << lapse;
  }

  // A stop is a request of its own, and nothing brings the old level back.
  ASSERT_EQ(pads->setState(0, {0, 0}), kSuccess);
  const std::vector<Rumble> stopped = controller->rumbles;
  EXPECT_EQ(stopped.back(), (Rumble{0, 0}));
  for (int i = 0; i < 5; ++i) later();
  EXPECT_EQ(controller->rumbles, stopped);

  // Switched off, a kept level does not run, and so is not renewed either.
  ASSERT_EQ(pads->setState(0, {3000, 4000}), kSuccess);
  pads->enable(false);
  const std::vector<Rumble> off = controller->rumbles;
  EXPECT_EQ(off.back(), (Rumble{0, 0}));
  for (int i = 0; i < 3; ++i) later();
  EXPECT_EQ(controller->rumbles, off);
  pads->enable(true);
  EXPECT_EQ(controller->rumbles.back(), (Rumble{3000, 4000}));
  controller->lapse();
  later();
  EXPECT_EQ(controller->rumbles.back(), (Rumble{3000, 4000}));
}

TEST_F(SdlPadTest, TheInputSystemReadsItAndDrivesItsMotors) {
  inputState() = InputState{};
  StillPlatform platform;
  Input input(platform, *pads);
  input.init();
  controller->button(SDL_CONTROLLER_BUTTON_Y, true);
  controller->axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed forward
  input.update();
  EXPECT_EQ(inputState().keyStates.at("INPUT_CTRL_Y").state, KeyState::Held);  // pressed, then aged
  EXPECT_EQ(inputState().lstickY, 32767 * kThumbScale);
  EXPECT_EQ(inputState().keyStates.at("INPUT_STICK_LEFT_FORWARD").state, KeyState::Held);

  controller->rumbles.clear();
  addVibration({}, 0.5f, 100.0f, 0.0f, 0.0f, 0.0f);
  input.update();
  input.update();
  ASSERT_FALSE(controller->rumbles.empty());
  EXPECT_EQ(controller->rumbles.back(), (Rumble{32767, 32767}));
  input.vibrateReset();
  input.update();
  EXPECT_EQ(controller->rumbles.back(), (Rumble{0, 0}));
  input.shutdown();
  inputState() = InputState{};
}

}  // namespace
}  // namespace Thornwick::pad
