// Pads plugged in and out around vibration envelopes, through the input
// system on SDL's virtual controllers, the engine's clock moved by hand.
// Whatever the order of plugs, focus changes and envelopes, a pad runs the
// level the envelopes ask for now, one plugged in starts there (at rest when
// none runs), and every sequence ends with the pads at rest and nothing left
// for the pad layer to renew.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Core.h"
#include "input/Input.h"
#include "input/InputState.h"
#include "platform/pad/sdl_pad.h"
#include "SdlVirtualController.h"
#include "support/FakeClock.h"

namespace Thornwick::pad {
namespace {

using Thornwick::testing::FakeClock;

// Every envelope here rises from 0 to full over its 4 s and is then over:
// 1, 2 and 3 s after its start it asks for a quarter, a half and three
// quarters, each times 65535 and truncated.
constexpr float kRise = 4.0f;
constexpr Rumble kQuarter{16383, 16383}, kHalf{32767, 32767}, kThreeQuarters{49151, 49151};
constexpr Rumble kRest{0, 0};

struct Step {
  enum Kind { Plug, Unplug, Envelope, FocusLost, FocusGained, Frame } kind;
  double at = 0;  // Envelope and Frame: seconds on the engine's clock
};
constexpr Step plug{Step::Plug}, unplug{Step::Unplug};
constexpr Step lose{Step::FocusLost}, regain{Step::FocusGained};
constexpr Step envelope(double at) { return {Step::Envelope, at}; }
constexpr Step frame(double at) { return {Step::Frame, at}; }

struct Row {
  std::string name;
  std::vector<Step> steps;
  // What each pad was set to, in the order they were plugged in.
  std::vector<std::vector<Rumble>> rumbles;
};

// One sequence's world: the clock, the pads plugged so far, the pad layer
// and the input system on it. Members go in reverse: the system switches
// the pads off, then the layer lets go of its controllers, then they are
// unplugged, then the real clock comes back.
struct Rig {
  FakeClock clock;
  std::vector<std::unique_ptr<VirtualController>> pads;
  std::unique_ptr<XInput> layer = openSdlPad();
  StillPlatform platform;
  Input input{platform, *layer};

  Rig() {
    Core::instance().timer.start();  // 0 s, on the fake clock
    input.init();
  }
  ~Rig() { input.shutdown(); }

  void at(double seconds) { clock.now = std::llround(seconds * FakeClock::kFrequency); }
  void focus(const char* message) {
    Core::instance().eventHandler.send(message, 0x28);
    Core::instance().eventHandler.update();
  }
  void run(const Step& step) {
    switch (step.kind) {
      case Step::Plug:
        pads.push_back(std::make_unique<VirtualController>());
        ASSERT_GE(pads.back()->index, 0) << SDL_GetError();
        break;
      case Step::Unplug:
        for (auto& pad : pads) pad->unplug();
        break;
      case Step::Envelope:
        at(step.at);
        addVibration({}, 1.0f, kRise, 0.0f, 1.0f, 0.0f);
        break;
      case Step::FocusLost:
        focus("focus_lost");
        break;
      case Step::FocusGained:
        focus("focus_gained");
        break;
      case Step::Frame:
        at(step.at);
        input.update();
        break;
    }
  }
};

class PadPlugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    onlyVirtualControllers();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    inputState() = InputState{};
    Core::instance().eventHandler.clearQueue();
  }
  void TearDown() override {
    inputState() = InputState{};
    Core::instance().eventHandler.clearQueue();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
};

TEST_F(PadPlugTest, EverySequenceEndsAtRestWithNothingToRenew) {
  const std::vector<Row> rows = {
      {"unplugged mid-envelope, which ends before another pad comes",
       {envelope(0), plug, frame(1), frame(2), unplug, frame(3), frame(5), plug, frame(6), lose,
        regain, frame(7)},
       {{kQuarter, kHalf}, {}}},
      {"the window away and back while no pad is there",
       {envelope(0), plug, frame(1), unplug, lose, frame(2), frame(5), plug, frame(6), regain,
        frame(7)},
       {{kQuarter}, {}}},
      {"swapped while the window is away, the envelope ending in between",
       {envelope(0), plug, frame(1), frame(2), lose, unplug, frame(5), plug, frame(6), regain,
        frame(7)},
       {{kQuarter, kHalf, kRest}, {}}},
      {"plugged while an envelope runs: the new pad starts at its level now",
       {envelope(0), plug, frame(1), unplug, frame(2), plug, frame(3), frame(5)},
       {{kQuarter}, {kThreeQuarters, kRest}}},
      {"plugged while an envelope runs and the window is away",
       {envelope(0), plug, frame(1), lose, unplug, frame(2), plug, frame(3), regain, frame(5)},
       {{kQuarter, kRest}, {kThreeQuarters, kRest}}},
      {"plugged while the window is away, an envelope begun since",
       {plug, frame(1), lose, unplug, envelope(2), frame(3), plug, frame(4), regain, frame(5),
        frame(7)},
       {{}, {kHalf, kThreeQuarters, kRest}}},
      {"unplugged and another plugged between two frames",
       {envelope(0), plug, frame(1), unplug, plug, frame(2), frame(5)},
       {{kQuarter}, {kHalf, kRest}}},
      {"a second envelope begun while no pad is there",
       {envelope(0), plug, frame(1), unplug, frame(5), envelope(6), frame(7), plug, frame(8),
        frame(11)},
       {{kQuarter}, {kHalf, kRest}}},
      {"plugged after an envelope ended on the pad before",
       {envelope(0), plug, frame(1), frame(5), unplug, plug, frame(6), lose, regain, frame(7)},
       {{kQuarter, kRest}, {}}},
      {"plugged with nothing queued",
       {plug, frame(1), lose, regain, frame(40)},
       {{}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    inputState() = InputState{};
    Rig rig;
    double last = 0;
    for (const Step& step : row.steps) {
      rig.run(step);
      if (step.kind == Step::Frame) last = step.at;
    }
    ASSERT_EQ(rig.pads.size(), row.rumbles.size());
    for (std::size_t i = 0; i < rig.pads.size(); ++i)
      EXPECT_EQ(rig.pads[i]->rumbles, row.rumbles[i]) << "pad " << i;

    // The pads still there are at rest, and stay so: even when SDL's time
    // for a rumble runs out behind the layer's back, nothing is renewed in
    // the minutes after, with nothing queued.
    std::vector<std::vector<Rumble>> ended;
    for (auto& pad : rig.pads) {
      if (!pad->plugged()) continue;
      EXPECT_TRUE(pad->atRest());
      pad->lapse();
      ended.push_back(pad->rumbles);
    }
    for (int minute = 1; minute <= 3; ++minute) rig.run(frame(last + 60 * minute));
    std::vector<std::vector<Rumble>> later;
    for (auto& pad : rig.pads)
      if (pad->plugged()) later.push_back(pad->rumbles);
    EXPECT_EQ(later, ended);
  }
}

}  // namespace
}  // namespace Thornwick::pad
