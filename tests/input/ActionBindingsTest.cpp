// Action bindings: the console lines that make and remove them with their
// replies, the key states that fire them frame by frame, the values they
// carry, the input focus, "event" and the "bind" message.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "InputFixture.h"
#include "core/Core.h"
#include "core/Exception.h"
#include "core/RawStore.h"
#include "input/ActionBindings.h"
#include "support/MessageLog.h"

namespace Thornwick::testing {
namespace {

using namespace win;

using Taker = MessageLog;

// The table as text, one "key[+other...] action state" per binding.
std::vector<std::string> tableText() {
  std::vector<std::string> out;
  for (const auto& [key, list] : bindingTable()) {
    for (const Binding& b : list) {
      std::string line = key;
      for (const std::string& other : b.otherKeys) line += "+" + other;
      out.push_back(line + " " + b.action + " " + std::to_string(b.state));
    }
  }
  return out;
}

std::vector<std::string> scriptEventNames() {
  std::vector<std::string> out;
  for (const auto& [name, handler] : Core::instance().scriptEvents) {
    EXPECT_EQ(name, handler);
    out.push_back(name);
  }
  return out;
}

// A store's entries in order: key and tag.
std::vector<std::pair<std::string, std::uint32_t>> entriesOf(const RawStore& store) {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (const std::uint8_t* p = store.begin; p < store.end;) {
    const std::uint32_t tag = RawStore::tagOf(p);
    const char* key = reinterpret_cast<const char*>(p + 4);
    const std::uint8_t* value = p + 4 + std::strlen(key) + 1;
    out.emplace_back(key, tag);
    p = value + RawStore::valueSize(tag, value);
  }
  return out;
}

class ActionBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearAll();
    input.init();
  }
  void TearDown() override {
    input.shutdown();
    clearAll();
  }
  void clearAll() {
    bindingTable().clear();
    Core::instance().scriptEvents.clear();
    inputState() = InputState{};
    events.clearQueue();
    events.pendingCommands.clear();
  }

  // Runs one console line as the router does and returns the console's
  // replies to it.
  std::vector<std::string> run(const std::string& line) {
    Taker console{"con_print"};
    events.queueCommand(line);
    events.update();  // runs the line
    events.update();  // delivers its replies
    std::vector<std::string> replies;
    for (const MessageLog::Received& r : console.received) {
      EXPECT_EQ(r.flags, 4);
      replies.push_back(r.args.getT("message"));
    }
    return replies;
  }

  // One frame: the window's messages, the input update, then the delivery
  // of what it sent (at the start of the next frame).
  void frame(const std::vector<WindowMessage>& messages = {}) {
    for (const WindowMessage& m : messages) translateWindowMessage(m.message, m.wParam);
    input.update();
    events.update();
  }

  EventHandler& events = Core::instance().eventHandler;
  FakeInputPlatform platform;
  Input input{platform};
};

constexpr const char* kBound = "Bound key-action relationship sucessfully";
constexpr const char* kUnbound = "Unbound key-action relationship sucessfully";

TEST_F(ActionBindingsTest, ConsoleLinesRepliesAndTheirEffect) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> replies;
    std::vector<std::string> table;
    std::vector<std::string> scriptEvents;
  };
  const Case cases[] = {
      {{"bind INPUT_KB_SPACE jump"}, {kBound}, {"INPUT_KB_SPACE jump 2"}, {"jump"}},
      {{"bind INPUT_KB_SPACE +jump"}, {kBound}, {"INPUT_KB_SPACE jump 1"}, {"jump"}},
      {{"bind INPUT_KB_SPACE -jump"}, {kBound}, {"INPUT_KB_SPACE jump 3"}, {"jump"}},
      // A combination lives under its first key; a second prefix stays.
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S + INPUT_KB_X --save"},
       {kBound},
       {"INPUT_KB_CONTROL+INPUT_KB_S+INPUT_KB_X -save 3"},
       {"-save"}},
      // Any word is a key, even one that never fires.
      {{"bind INPUT_KB_SPAEC jump"}, {kBound}, {"INPUT_KB_SPAEC jump 2"}, {"jump"}},
      // Malformed lines change nothing.
      {{"bind INPUT_KB_A"}, {"Invalid format for bind command"}, {}, {}},
      {{"unbind INPUT_KB_A"}, {"Invalid format for bind command"}, {}, {}},
      {{"bind"}, {"Invalid format for bind command"}, {}, {}},
      {{"bind INPUT_KB_A jump now"}, {"Invalid format for command"}, {}, {}},
      {{"bind INPUT_KB_A + INPUT_KB_B jump now"}, {"Invalid format for command"}, {}, {}},
      // A doubled blank is an empty word standing where "+" or the action
      // should be.
      {{"bind INPUT_KB_A  jump"}, {"Invalid format for command"}, {}, {}},
      // A key is taken as the word stands: "+" and the empty word too.
      {{"bind + + + jump"}, {kBound}, {"+++ jump 2"}, {"jump"}},
      {{"bind + + +jump"}, {kBound}, {"+++jump  2"}, {""}},
      {{"bind  + INPUT_KB_A -jump"}, {kBound}, {"+INPUT_KB_A jump 3"}, {"jump"}},
      // A line ending after a key or a "+" binds the empty action, pressed.
      {{"bind INPUT_KB_A + INPUT_KB_B"}, {kBound}, {"INPUT_KB_A+INPUT_KB_B  2"}, {""}},
      {{"bind INPUT_KB_A +"}, {kBound}, {"INPUT_KB_A  2"}, {""}},
      {{"bind INPUT_KB_A -"}, {kBound}, {"INPUT_KB_A  3"}, {""}},
      // Duplicates stand side by side; one unbind removes one.
      {{"bind INPUT_KB_S jump", "bind INPUT_KB_S jump", "unbind INPUT_KB_S jump"},
       {kBound, kBound, kUnbound},
       {"INPUT_KB_S jump 2"},
       {"jump"}},
      // Unbinding matches state and the other keys in their order, and
      // registers nothing; a miss still answers as a success.
      {{"bind INPUT_KB_S +jump", "unbind INPUT_KB_S jump", "unbind INPUT_KB_Q jump"},
       {kBound, kUnbound, kUnbound},
       {"INPUT_KB_S jump 1"},
       {"jump"}},
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S save", "unbind INPUT_KB_S + INPUT_KB_CONTROL save",
        "unbind INPUT_KB_CONTROL + INPUT_KB_X save"},
       {kBound, kUnbound, kUnbound},
       {"INPUT_KB_CONTROL+INPUT_KB_S save 2"},
       {"save"}},
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S save", "unbind INPUT_KB_CONTROL + INPUT_KB_S save"},
       {kBound, kUnbound},
       {},
       {"save"}},
      // unbindall takes the action from every key whatever its state or
      // other keys, and leaves the script events alone.
      {{"bind INPUT_KB_A jump", "bind INPUT_KB_B + INPUT_KB_C +jump", "bind INPUT_KB_A fire",
        "bind INPUT_KB_D -jump", "unbindall jump extra words"},
       {kBound, kBound, kBound, kBound},
       {"INPUT_KB_A fire 2"},
       {"fire", "jump"}},
      {{"unbindall"}, {"Not enough parameters given to unbindall"}, {}, {}},
      // "event" registers its name silently, words after it ignored.
      {{"event create", "event update ignored"}, {}, {}, {"create", "update"}},
      {{"event"}, {"Invalid format for event registration"}, {}, {}},
      // Other command words are not taken.
      {{"bindall INPUT_KB_A jump"}, {"ERROR: Unknown command 'bindall INPUT_KB_A jump'"}, {}, {}},
  };
  for (const Case& c : cases) {
    clearAll();
    std::vector<std::string> replies;
    for (const std::string& line : c.lines)
      for (std::string& r : run(line)) replies.push_back(std::move(r));
    const std::string where = c.lines.back();
    EXPECT_EQ(replies, c.replies) << where;
    EXPECT_EQ(tableText(), c.table) << where;
    EXPECT_EQ(scriptEventNames(), c.scriptEvents) << where;
  }
}

TEST_F(ActionBindingsTest, StartupCompleteSendsEventsReadyInsteadOfRegistering) {
  Taker factory{"EventsReady"};
  EXPECT_EQ(run("event startupComplete"), std::vector<std::string>{});
  ASSERT_EQ(factory.names(), std::vector<std::string>{"EventsReady"});
  EXPECT_EQ(factory.received[0].flags, 0);
  EXPECT_FALSE(factory.received[0].args.hasData());
  EXPECT_TRUE(Core::instance().scriptEvents.empty());
}

TEST_F(ActionBindingsTest, KeyStatesFireTheirBindingsFrameByFrame) {
  const WindowMessage spaceDown{WM_KEYDOWN, VK_SPACE}, spaceUp{WM_KEYUP, VK_SPACE};
  const WindowMessage ctrlDown{WM_KEYDOWN, VK_CONTROL}, ctrlUp{WM_KEYUP, VK_CONTROL};
  const WindowMessage sDown{WM_KEYDOWN, 'S'}, sUp{WM_KEYUP, 'S'};
  const WindowMessage aDown{WM_KEYDOWN, 'A'};
  using Frames = std::vector<std::vector<WindowMessage>>;
  using Sent = std::vector<std::vector<std::string>>;
  struct Case {
    std::vector<std::string> lines;
    Frames frames;
    Sent sent;  // per frame, in order
  };
  const Case cases[] = {
      // Pressed: once, in the frame of the key-down.
      {{"bind INPUT_KB_SPACE jump"}, {{spaceDown}, {}, {spaceUp}, {}}, {{"jump"}, {}, {}, {}}},
      // Held: every frame from the one after the press until the release.
      {{"bind INPUT_KB_SPACE +jump"},
       {{spaceDown}, {}, {}, {spaceUp}, {}},
       {{}, {"jump"}, {"jump"}, {}, {}}},
      // Released: once, in the frame of the key-up.
      {{"bind INPUT_KB_SPACE -jump"}, {{spaceDown}, {}, {spaceUp}, {}}, {{}, {}, {"jump"}, {}}},
      // Pressing S with Control held: one pressed, one held.
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S save"},
       {{ctrlDown}, {sDown}, {}, {sUp}, {ctrlUp}},
       {{}, {"save"}, {}, {}, {}}},
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S save"}, {{ctrlDown, sDown}}, {{"save"}}},
      // Only Control down: S is up, so nothing fires.
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S +save"}, {{ctrlDown}, {}}, {{}, {}}},
      // Stored under S, the binding sees Control already aged to up.
      {{"bind INPUT_KB_S + INPUT_KB_CONTROL -save"},
       {{ctrlDown, sDown}, {}, {ctrlUp}, {sUp}},
       {{}, {}, {}, {}}},
      // Stored under Control, it sees S's release.
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S -save"}, {{ctrlDown, sDown}, {}, {sUp}}, {{}, {}, {"save"}}},
      // One released and one pressed at once is no state at all.
      {{"bind INPUT_KB_CONTROL + INPUT_KB_S save", "bind INPUT_KB_CONTROL + INPUT_KB_S -save"},
       {{ctrlDown}, {}, {ctrlUp, sDown}},
       {{}, {}, {}}},
      // Duplicates fire twice; after one unbind, once.
      {{"bind INPUT_KB_SPACE jump", "bind INPUT_KB_SPACE jump"}, {{spaceDown}}, {{"jump", "jump"}}},
      {{"bind INPUT_KB_SPACE jump", "bind INPUT_KB_SPACE jump", "unbind INPUT_KB_SPACE jump"},
       {{spaceDown}},
       {{"jump"}}},
      // Keys in name order, one key's bindings in list order.
      {{"bind INPUT_KB_S second", "bind INPUT_KB_S third", "bind INPUT_KB_A first"},
       {{sDown, aDown}},
       {{"first", "second", "third"}}},
      // A misspelt key never fires; the empty action goes out like any.
      {{"bind INPUT_KB_SPAEC jump"}, {{spaceDown}}, {{}}},
      {{"bind INPUT_KB_SPACE +"}, {{spaceDown}}, {{""}}},
  };
  for (const Case& c : cases) {
    clearAll();
    for (const std::string& line : c.lines) run(line);
    Taker objects{"jump", "save", "first", "second", "third", ""};
    Sent sent;
    for (const auto& messages : c.frames) {
      objects.received.clear();
      frame(messages);
      for (const MessageLog::Received& r : objects.received) EXPECT_EQ(r.flags, 9) << r.name;
      sent.push_back(objects.names());
    }
    EXPECT_EQ(sent, c.sent) << c.lines.back();
  }
}

TEST_F(ActionBindingsTest, ActionsCarryTheMouseTriggerAndStickValues) {
  run("bind INPUT_KB_SPACE jump");
  Taker objects{"jump"};
  platform.cursor = {30, 40};
  frame({{WM_MOUSEWHEEL, makeWParam(0, static_cast<std::uint16_t>(-240))}, {WM_KEYDOWN, VK_SPACE}});
  ASSERT_EQ(objects.received.size(), 1u);
  const RawStore& args = objects.received[0].args;
  EXPECT_EQ(args.getI("mouse_x"), 30);
  EXPECT_EQ(args.getI("mouse_y"), 40);
  EXPECT_EQ(args.getI("mouse_dx"), 30);
  EXPECT_EQ(args.getI("mouse_dy"), 40);
  EXPECT_EQ(args.getI("wheel_d"), -240);  // widened with its sign

  // The whole pack, in order and with its types, from the input record.
  InputState record;
  record.mouseX = 1, record.mouseY = 2, record.mouseDx = -3, record.mouseDy = 4;
  record.wheelDelta = -120;
  float values[12];
  for (int i = 0; i < 12; ++i) values[i] = 0.125f * static_cast<float>(i + 1);
  float* fields[12] = {&record.ltrigger, &record.rtrigger,  &record.ltriggerD, &record.rtriggerD,
                       &record.lstickX,  &record.lstickY,   &record.rstickX,   &record.rstickY,
                       &record.lstickDx, &record.lstickDy,  &record.rstickDx,  &record.rstickDy};
  for (int i = 0; i < 12; ++i) *fields[i] = values[i];
  const RawStore pack = axisArgs(record);
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"mouse_x", TagInt},     {"mouse_y", TagInt},     {"mouse_dx", TagInt},
      {"mouse_dy", TagInt},    {"wheel_d", TagInt},     {"ltrigger", TagFloat},
      {"rtrigger", TagFloat},  {"ltrigger_d", TagFloat}, {"rtrigger_d", TagFloat},
      {"lstick_x", TagFloat},  {"lstick_y", TagFloat},  {"rstick_x", TagFloat},
      {"rstick_y", TagFloat},  {"lstick_dx", TagFloat}, {"lstick_dy", TagFloat},
      {"rstick_dx", TagFloat}, {"rstick_dy", TagFloat}};
  EXPECT_EQ(entriesOf(pack), expected);
  EXPECT_EQ(pack.getI("mouse_dx"), -3);
  EXPECT_EQ(pack.getI("wheel_d"), -120);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pack.getF(expected[5 + i].first), values[i]);
}

TEST_F(ActionBindingsTest, TheFocusHolderAloneReceivesActionsWhileItHoldsTheFocus) {
  run("bind INPUT_KB_SPACE jump");
  Taker objects{"jump"};
  Taker console{"jump"};
  RawStore claim;
  claim.setU32("subscriber", console.handle);
  ASSERT_TRUE(events.request("input_claim_focus", claim));

  frame({{WM_KEYDOWN, VK_SPACE}});
  EXPECT_EQ(console.names(), std::vector<std::string>{"jump"});
  EXPECT_EQ(console.received[0].flags, 9);
  EXPECT_TRUE(objects.received.empty());

  ASSERT_TRUE(events.request("input_release_focus", RawStore{}));
  frame({{WM_KEYUP, VK_SPACE}});
  frame({{WM_KEYDOWN, VK_SPACE}});
  EXPECT_EQ(objects.names(), std::vector<std::string>{"jump"});
  EXPECT_EQ(console.names(), (std::vector<std::string>{"jump", "jump"}));  // now as a subscriber
}

TEST_F(ActionBindingsTest, TheBindMessage) {
  struct Case {
    char state;
    std::vector<std::string> table;
  };
  const Case cases[] = {{'t', {"INPUT_KB_Q kick 2"}},
                        {'d', {"INPUT_KB_Q kick 1"}},
                        {'r', {"INPUT_KB_Q kick 3"}},
                        {'x', {}},  // no wanted state: refused
                        {'T', {}}};
  for (const Case& c : cases) {
    clearAll();
    RawStore args;
    args.setT("key", "INPUT_KB_Q");
    args.setT("action", "kick");
    args.setChar("state", c.state);
    Taker console{"con_print"};
    EXPECT_TRUE(input.handleMessage("bind", args, 0, 0));
    events.update();
    EXPECT_EQ(tableText(), c.table) << c.state;
    EXPECT_TRUE(Core::instance().scriptEvents.empty());
    EXPECT_TRUE(console.received.empty());
  }

  clearAll();
  EXPECT_TRUE(input.handleMessage("bind", RawStore{}, 0, 0));
  EXPECT_TRUE(tableText().empty());
  RawStore mistyped;
  mistyped.setT("key", "INPUT_KB_Q");
  mistyped.setT("action", "kick");
  mistyped.setT("state", "t");
  EXPECT_THROW(input.handleMessage("bind", mistyped, 0, 0), Exception);
  EXPECT_TRUE(tableText().empty());
}

}  // namespace
}  // namespace Thornwick::testing
