// Window messages, frame by frame, against the states a key reads at its turn
// in the update's walk and after the update.
#include <gtest/gtest.h>

#include "InputFixture.h"

namespace Thornwick::testing {
namespace {

using namespace win;

// Stands for the result of a key that has no entry, in both seen and stateOf.
constexpr int None = -1;  // the key has no entry (it was never touched)

// Packs the X button number with a zero word, as the Windows-style X-button messages carry it.
WParam xButton(uint16_t which) { return makeWParam(0, which); }
// A negative distance keeps its bits through the cast: -120 becomes 65416, which reads back as
// -120 when taken as a signed 16-bit value.
WParam wheel(int16_t distance) { return makeWParam(0, static_cast<uint16_t>(distance)); }

// Each inner vector of frames holds one frame's messages, in sending order. atTurn and afterFrame
// need one entry per frame, or the vector comparison fails.
struct Case {
  const char* what;
  std::string key;
  std::vector<std::vector<WindowMessage>> frames;
  std::vector<int> atTurn;      // per frame: the key's state during its dispatch
  std::vector<int> afterFrame;  // per frame: its state after the update
};

// Makes gtest print a case by its description when it reports a failing parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class TranslateWindowMessageTest : public InputTest,
                                   public ::testing::WithParamInterface<Case> {};

// Each frame is run through frame(), then two states are recorded: what the key read at its own
// turn in the update's walk (input.seen), and what it holds once the update is done.
TEST_P(TranslateWindowMessageTest, StatesFrameByFrame) {
  const Case& c = GetParam();
  std::vector<int> atTurn, after;
  for (const auto& messages : c.frames) {
    frame(messages);
    atTurn.push_back(input.seen(c.key));
    after.push_back(stateOf(c.key));
  }
  EXPECT_EQ(atTurn, c.atTurn) << c.what;
  EXPECT_EQ(after, c.afterFrame) << c.what;
}

// The states are 0 up, 1 held, 2 pressed and 3 released. Holding A gives pressed then held;
// repeated downs while held keep it held, the up gives released, then up. A mouse button differs:
// a second down in one frame already reads held at its turn, but a down in a later frame presses
// it again (2, 2). A wheel turn presses the wheel key in each frame it turns, and a frame without
// one releases it.
const Case cases[] = {
    {"holding A with auto-repeat presses once", "INPUT_KB_A",
     {{{WM_KEYDOWN, 'A'}}, {{WM_KEYDOWN, 'A'}}, {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 'A'}},
      {{WM_KEYUP, 'A'}}, {}},
     {2, 1, 1, 3, 0}, {1, 1, 1, 0, 0}},
    {"pressed and released within one frame reads released", "INPUT_KB_SPACE",
     {{{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}, {}}, {3, 0}, {0, 0}},
    {"a key-up sets released even from up", "INPUT_KB_Q", {{{WM_KEYUP, 'Q'}}}, {3}, {0}},
    {"system key messages set keys too (F10)", "INPUT_KB_F10",
     {{{WM_SYSKEYDOWN, VK_F10}}, {{WM_SYSKEYUP, VK_F10}}}, {2, 3}, {1, 0}},
    {"the digit row sets nothing", "INPUT_KB_1", {{{WM_KEYDOWN, '1'}}}, {None}, {None}},
    {"keypad 1 with Num Lock on", "INPUT_KB_NUMBLOCK_1", {{{WM_KEYDOWN, VK_NUMPAD0 + 1}}},
     {2}, {1}},
    {"keypad 1 with Num Lock off arrives as End", "INPUT_KB_END", {{{WM_KEYDOWN, VK_END}}},
     {2}, {1}},
    {"keypad period with Num Lock off arrives as Delete", "INPUT_KB_DELETE",
     {{{WM_KEYDOWN, VK_DELETE}}}, {2}, {1}},
    {"either Shift reports code 16", "INPUT_KB_SHIFT", {{{WM_KEYDOWN, VK_SHIFT}}}, {2}, {1}},
    {"code 16 leaves the right Shift alone", "INPUT_KB_SHIFT_R", {{{WM_KEYDOWN, VK_SHIFT}}},
     {None}, {None}},
    {"only code 161 sets the right Shift", "INPUT_KB_SHIFT_R", {{{WM_KEYDOWN, VK_RSHIFT}}},
     {2}, {1}},
    {"code 160 is the Shift key", "INPUT_KB_SHIFT", {{{WM_KEYDOWN, VK_LSHIFT}}}, {2}, {1}},
    {"right Control sets nothing", "INPUT_KB_CONTROL", {{{WM_KEYDOWN, VK_RCONTROL}}}, {None},
     {None}},
    {"a button down again while pressed becomes held", "INPUT_MS_LBUTTON",
     {{{WM_LBUTTONDOWN, 0}, {WM_LBUTTONDOWN, 0}}, {{WM_LBUTTONUP, 0}}, {}}, {1, 3, 0},
     {1, 0, 0}},
    {"a button down while held is pressed again", "INPUT_MS_RBUTTON",
     {{{WM_RBUTTONDOWN, 0}}, {{WM_RBUTTONDOWN, 0}}}, {2, 2}, {1, 1}},
    {"a button up from up does nothing", "INPUT_MS_MBUTTON", {{{WM_MBUTTONUP, 0}}}, {0}, {0}},
    {"X button 1 is the back button", "INPUT_MS_BBUTTON",
     {{{WM_XBUTTONDOWN, xButton(XBUTTON1)}}, {{WM_XBUTTONUP, xButton(XBUTTON1)}}}, {2, 3},
     {1, 0}},
    {"X button 2 is the forward button", "INPUT_MS_FBUTTON",
     {{{WM_XBUTTONDOWN, xButton(XBUTTON2)}}, {{WM_XBUTTONUP, xButton(XBUTTON2)}}}, {2, 3},
     {1, 0}},
    {"another X button sets neither", "INPUT_MS_FBUTTON", {{{WM_XBUTTONDOWN, xButton(3)}}},
     {None}, {None}},
    {"leaving with the left button held releases it", "INPUT_MS_LBUTTON",
     {{{WM_LBUTTONDOWN, 0}}, {{WM_MOUSELEAVE, 0}}, {}}, {2, 3, 0}, {1, 0, 0}},
    {"the wheel presses its key in each frame it turns", "INPUT_MS_WHEEL",
     {{{WM_MOUSEWHEEL, wheel(120)}}, {{WM_MOUSEWHEEL, wheel(-120)}}, {}, {}}, {2, 2, 3, 0},
     {1, 1, 0, 0}},
    {"hovering changes nothing", "INPUT_MS_LBUTTON", {{{WM_MOUSEHOVER, 0}}}, {None}, {None}},
    {"mouse movement messages change no key", "INPUT_MS_MOVE_X", {{{WM_MOUSEMOVE, 0}}}, {0},
     {0}},
};

// Instantiates StatesFrameByFrame once per row of cases, under the prefix Table.
INSTANTIATE_TEST_SUITE_P(Table, TranslateWindowMessageTest, ::testing::ValuesIn(cases));

// Each wheel message replaces wheelDelta rather than adding to it: two messages of 120 leave 120,
// not 240. The update then resets the delta to 0.
TEST_F(InputTest, TheLastWheelMessageOfAFrameWins) {
  translateWindowMessage(WM_MOUSEWHEEL, wheel(120));
  translateWindowMessage(WM_MOUSEWHEEL, wheel(120));
  EXPECT_EQ(inputState().wheelDelta, 120);
  translateWindowMessage(WM_MOUSEWHEEL, wheel(-240));
  EXPECT_EQ(inputState().wheelDelta, -240);
  input.update();
  EXPECT_EQ(inputState().wheelDelta, 0);
}

// A leave message releases every mouse key that was down, including the move and wheel keys, and
// clears trackingArmed. Mouse keys that were up, and every keyboard key, keep their state.
TEST_F(InputTest, LeavingReleasesTheMouseKeysAndDisarmsTracking) {
  for (std::string_view k : {"INPUT_MS_RBUTTON", "INPUT_MS_BBUTTON", "INPUT_MS_MOVE_XY",
                             "INPUT_MS_WHEEL"})
    inputState().key(k) = KeyState::Held;
  inputState().key("INPUT_KB_A") = KeyState::Held;
  inputState().trackingArmed = true;
  translateWindowMessage(WM_MOUSELEAVE, 0);
  for (std::string_view k : {"INPUT_MS_RBUTTON", "INPUT_MS_BBUTTON", "INPUT_MS_MOVE_XY",
                             "INPUT_MS_WHEEL"})
    EXPECT_EQ(stateOf(k), KeyState::Released) << k;
  // Keys that were up stay up; the keyboard is not the mouse's to release.
  EXPECT_EQ(stateOf("INPUT_MS_LBUTTON"), KeyState::Up);
  EXPECT_EQ(stateOf("INPUT_KB_A"), KeyState::Held);
  EXPECT_FALSE(inputState().trackingArmed);
}

// init makes one tracking request. The first move requests again and arms tracking, and a second
// move while armed requests nothing. After a leave disarms tracking, the next move requests once
// more, bringing the count to 3.
TEST_F(InputTest, MovingTheMouseReArmsTrackingOnce) {
  input.init();
  int atInit = platform.trackRequests;
  EXPECT_EQ(atInit, 1);
  translateWindowMessage(WM_MOUSEMOVE, 0);
  translateWindowMessage(WM_MOUSEMOVE, 0);
  EXPECT_TRUE(inputState().trackingArmed);
  EXPECT_EQ(platform.trackRequests, 2);
  translateWindowMessage(WM_MOUSELEAVE, 0);
  translateWindowMessage(WM_MOUSEMOVE, 0);
  EXPECT_EQ(platform.trackRequests, 3);
  // init is paired with shutdown inside this test.
  input.shutdown();
}

// With no Input instance, messages still update the key table and arm tracking, but no tracking
// request reaches the platform.
TEST_F(InputTest, MessagesBeforeInitTouchOnlyTheTable) {
  ASSERT_EQ(Input::instance(), nullptr);
  translateWindowMessage(WM_MOUSEMOVE, 0);
  translateWindowMessage(WM_KEYDOWN, 'W');
  EXPECT_TRUE(inputState().trackingArmed);
  EXPECT_EQ(platform.trackRequests, 0);
  EXPECT_EQ(stateOf("INPUT_KB_W"), KeyState::Pressed);
}

}  // namespace
}  // namespace Thornwick::testing
