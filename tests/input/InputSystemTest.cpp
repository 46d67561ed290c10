// The input system's frame: ageing in name order, the Alt poll, the mouse,
// typed characters, window focus and the input focus.
#include <gtest/gtest.h>

#include "InputFixture.h"
#include "support/MessageLog.h"
#include "core/Core.h"
#include "core/RawStore.h"

namespace Thornwick::testing {
namespace {

using namespace win;

using Recorder = MessageLog;

void deliverQueued() { Core::instance().eventHandler.update(); }

TEST_F(InputTest, KeysAgeInNameOrderEachRightAfterItsTurn) {
  // Control sorts before S, and the mouse after the keyboard.
  std::map<std::string, std::map<std::string, int>> seenAtTurn;
  input.during = [&](const std::string& key) {
    for (std::string_view other : {"INPUT_KB_CONTROL", "INPUT_KB_S", "INPUT_MS_LBUTTON"})
      seenAtTurn[key][std::string(other)] = stateOf(other);
  };
  frame({{WM_KEYDOWN, 'S'}, {WM_LBUTTONDOWN, 0}, {WM_KEYDOWN, VK_CONTROL}});

  std::vector<std::string> order;
  for (const auto& [name, state] : input.turns) order.push_back(name);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(seenAtTurn["INPUT_KB_CONTROL"],
            (std::map<std::string, int>{
                {"INPUT_KB_CONTROL", 2}, {"INPUT_KB_S", 2}, {"INPUT_MS_LBUTTON", 2}}));
  EXPECT_EQ(seenAtTurn["INPUT_KB_S"],
            (std::map<std::string, int>{
                {"INPUT_KB_CONTROL", 1}, {"INPUT_KB_S", 2}, {"INPUT_MS_LBUTTON", 2}}));
  EXPECT_EQ(seenAtTurn["INPUT_MS_LBUTTON"],
            (std::map<std::string, int>{
                {"INPUT_KB_CONTROL", 1}, {"INPUT_KB_S", 1}, {"INPUT_MS_LBUTTON", 2}}));
}

TEST_F(InputTest, KeysFirstReadDuringTheWalkAreSafeAndWalkedInTurn) {
  input.during = [&](const std::string& key) {
    if (key == "INPUT_KB_M") {
      inputState().key("INPUT_CTRL_A");  // behind the walk: next frame
      inputState().key("INPUT_KB_Z");    // ahead of it: this frame
    }
  };
  frame({{WM_KEYDOWN, 'M'}});
  EXPECT_EQ(input.seen("INPUT_KB_Z"), KeyState::Up);
  EXPECT_EQ(input.seen("INPUT_CTRL_A"), -1);
  input.during = nullptr;
  frame();
  EXPECT_EQ(input.seen("INPUT_CTRL_A"), KeyState::Up);
}

TEST_F(InputTest, AltPoll) {
  struct Frame {
    std::vector<WindowMessage> messages;
    bool altDown;
    int atTurn;
    bool keyboard = true;
  };
  // The Alt key-down sets pressed, but the poll in that frame already sees
  // the key down and makes it held; the poll alone presses it. Without the
  // keyboard (another window has it) the poll neither releases nor presses.
  const std::vector<Frame> frames = {
      {{{WM_SYSKEYDOWN, VK_MENU}}, true, 1},
      {{{WM_SYSKEYDOWN, VK_MENU}}, true, 1},
      {{{WM_SYSKEYUP, VK_MENU}}, false, 3},
      {{}, false, 0},
      {{}, true, 2},
      {{}, true, 1},
      {{}, false, 3},
      {{}, true, 2},
      {{}, false, 1, false},
      {{}, false, 1, false},
      {{}, true, 1, false},
      {{}, false, 3},
      {{}, true, 0, false},
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    platform.alt = frames[i].altDown;
    platform.keyboard = frames[i].keyboard;
    frame(frames[i].messages);
    EXPECT_EQ(input.seen("INPUT_KB_ALT"), frames[i].atTurn) << "frame " << i;
  }
}

TEST_F(InputTest, MouseDeltasAreCurrentMinusPrevious) {
  struct Frame {
    CursorPosition cursor;
    int dx, dy;
    int moveX, moveY, moveXY;  // at their turns
  };
  const std::vector<Frame> frames = {
      {{10, 20}, 10, 20, 2, 2, 2},  // the first delta is the whole position
      {{15, 18}, 5, -2, 2, 2, 2},   // pressed again, never held, while moving
      {{15, 30}, 0, 12, 3, 2, 2},
      {{15, 30}, 0, 0, 0, 3, 3},
      {{15, 30}, 0, 0, 0, 0, 0},
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    platform.cursor = frames[i].cursor;
    frame();
    const InputState& s = inputState();
    EXPECT_EQ(s.mouseX, frames[i].cursor.x) << i;
    EXPECT_EQ(s.mouseY, frames[i].cursor.y) << i;
    EXPECT_EQ(s.mouseDx, frames[i].dx) << i;
    EXPECT_EQ(s.mouseDy, frames[i].dy) << i;
    EXPECT_EQ(input.seen("INPUT_MS_MOVE_X"), frames[i].moveX) << i;
    EXPECT_EQ(input.seen("INPUT_MS_MOVE_Y"), frames[i].moveY) << i;
    EXPECT_EQ(input.seen("INPUT_MS_MOVE_XY"), frames[i].moveXY) << i;
  }
}

TEST_F(InputTest, TypedCharactersBecomeTypewriter) {
  Recorder console{"typewriter"};
  for (WParam c : {WParam('a'), WParam('`'), WParam(13), WParam(8), WParam(9), WParam(27),
                   WParam(0xE9), WParam(0xFF)})
    translateWindowMessage(WM_CHAR, c);
  // Past the 8-bit text: dropped, not folded onto its low byte ('A').
  translateWindowMessage(WM_CHAR, 0x141);
  translateWindowMessage(WM_DEADCHAR, '^');
  EXPECT_TRUE(console.received.empty());  // queued for the next frame
  deliverQueued();

  std::vector<int> keys;
  for (const auto& r : console.received) {
    EXPECT_EQ(r.name, "typewriter");
    EXPECT_EQ(r.flags, 4);
    keys.push_back(static_cast<unsigned char>(r.args.getChar("key")));
  }
  EXPECT_EQ(keys, (std::vector<int>{'a', '`', 13, 8, 9, 27, 0xE9, 0xFF}));
  // Characters change no key state.
  EXPECT_TRUE(inputState().keyStates.empty());
}

TEST_F(InputTest, FocusLostForgetsKeysAndStopsReadingTheCursor) {
  input.init();
  Recorder other{"focus_lost", "focus_gained"};
  platform.cursor = {300, 200};
  frame({{WM_KEYDOWN, 'D'}});
  inputState().lstickX = 0.5f;
  inputState().ltrigger = 0.25f;
  inputState().trackingArmed = true;
  ASSERT_EQ(stateOf("INPUT_KB_D"), KeyState::Held);

  Core::instance().eventHandler.send("focus_lost", 0x28);
  deliverQueued();
  EXPECT_EQ(other.received.size(), 1u);  // not consumed: others see it too
  EXPECT_TRUE(inputState().keyStates.empty());
  EXPECT_FALSE(inputState().focused);
  EXPECT_FALSE(inputState().trackingArmed);
  EXPECT_EQ(inputState().mouseX, 0);
  EXPECT_EQ(inputState().ltrigger, 0.0f);
  EXPECT_EQ(inputState().lstickX, 0.5f);  // the sticks keep their values
  EXPECT_EQ(pad.switches, (std::vector<bool>{true, false}));

  // A key held through the focus change needs a new press.
  int reads = platform.cursorReads;
  frame();
  EXPECT_EQ(stateOf("INPUT_KB_D"), -1);
  EXPECT_EQ(inputState().key("INPUT_KB_D"), KeyState::Up);
  EXPECT_EQ(platform.cursorReads, reads);
  EXPECT_EQ(inputState().mouseDx, 0);

  Core::instance().eventHandler.send("focus_gained", 0x28);
  deliverQueued();
  EXPECT_TRUE(inputState().focused);
  EXPECT_EQ(pad.switches, (std::vector<bool>{true, false, true}));
  frame();
  EXPECT_EQ(inputState().mouseDx, 300);  // measured from the forgotten 0
  input.shutdown();
}

TEST_F(InputTest, MessagesItAnswers) {
  RawStore none;
  EXPECT_TRUE(input.handleMessage("bind", none, 0, 0));
  EXPECT_FALSE(input.handleMessage("focus_gained", none, 0, 0));
  EXPECT_FALSE(input.handleMessage("jump", none, 0, 0));
  EXPECT_EQ(input.getName(), "Input");
}

TEST_F(InputTest, TheConsoleClaimsAndReleasesTheFocus) {
  input.init();
  EventHandler& events = Core::instance().eventHandler;
  Recorder console{"con_toggle"};
  auto claim = [&](std::uint32_t who) {
    RawStore args;
    args.setU32("subscriber", who);
    return events.request("input_claim_focus", args);
  };

  EXPECT_EQ(input.inputFocusHolder(), 0u);
  EXPECT_TRUE(claim(console.handle));
  EXPECT_EQ(input.inputFocusHolder(), console.handle);

  // A handle that names no live listener is refused, but still answered.
  Recorder gone{"con_toggle"};
  ListenerHandle stale = gone.handle;
  events.unregisterListener(gone);
  EXPECT_TRUE(claim(stale));
  EXPECT_EQ(input.inputFocusHolder(), console.handle);

  // Without the argument the claim goes unanswered and changes nothing.
  EXPECT_FALSE(events.request("input_claim_focus", RawStore{}));
  EXPECT_EQ(input.inputFocusHolder(), console.handle);

  EXPECT_TRUE(events.request("input_release_focus", RawStore{}));
  EXPECT_EQ(input.inputFocusHolder(), 0u);
  EXPECT_FALSE(events.request("input_something_else", RawStore{}));
  input.shutdown();
}

TEST_F(InputTest, TheProcessWidePointerLivesFromInitToShutdown) {
  EXPECT_EQ(Input::instance(), nullptr);
  input.init();
  EXPECT_EQ(Input::instance(), &input);
  {
    Input copy(input);  // a prototype's copy going away leaves the pointer
  }
  EXPECT_EQ(Input::instance(), &input);
  input.shutdown();
  EXPECT_EQ(Input::instance(), nullptr);
  EXPECT_EQ(pad.switches, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace Thornwick::testing
