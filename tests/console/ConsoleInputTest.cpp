// The console with the real input system: opening it hands it the input
// focus, characters typed into the window reach its line, and a bound action
// goes to it alone while it is open.
#include "console/ConsoleFixture.h"
#include "input/InputFixture.h"

using namespace consoletest;

namespace {

using Lines = std::vector<std::string>;

// Another listener of the console's actions, as a behaviour would be.
struct Bystander : IListener {
  Bystander() {
    router().registerListener(*this);
    router().subscribe(handle, "con_prevcmd");
  }
  bool handleMessage(const std::string& name, const RawStore&, uint8_t, float) override {
    seen.push_back(name);
    return true;
  }
  static EventHandler& router() { return Core::instance().eventHandler; }
  Lines seen;
};

class ConsoleInputTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    inputState() = InputState{};
    input.init();
  }
  void TearDown() override {
    router().queueCommand("unbindall");
    router().update();
    input.shutdown();
    inputState() = InputState{};
    ConsoleTest::TearDown();
  }
  void typeIntoWindow(const std::string& text) {
    for (char c : text) translateWindowMessage(win::WM_CHAR, (unsigned char)c);
  }

  Thornwick::testing::FakeInputPlatform platform;
  Input input{platform};
};

}  // namespace

TEST_F(ConsoleInputTest, OpeningTakesTheInputFocusAndClosingGivesItBack) {
  EXPECT_EQ(input.inputFocusHolder(), 0u);
  message("con_toggle");
  EXPECT_EQ(input.inputFocusHolder(), console->handle);
  message("con_toggle");
  EXPECT_EQ(input.inputFocusHolder(), 0u);
}

TEST_F(ConsoleInputTest, CharactersTypedIntoTheWindowRunAsALine) {
  typeIntoWindow("lost");  // closed: the characters pass it by
  router().update();
  open();
  typeIntoWindow("help\r");
  router().update();
  EXPECT_EQ(console->history, (Lines{"help"}));
  ASSERT_EQ(console->buffer.size(), 6u);
  EXPECT_EQ(console->buffer[0], "Ostrel Engine Development Console\n");
}

TEST_F(ConsoleInputTest, ABoundActionGoesToTheOpenConsoleAlone) {
  router().queueCommand("bind INPUT_KB_UP con_prevcmd");
  router().update();
  Bystander object;
  open();
  enter("first");
  router().pendingCommands.clear();
  translateWindowMessage(win::WM_KEYDOWN, win::VK_UP);
  input.update();
  router().update();
  EXPECT_EQ(console->inputLine, "first");
  EXPECT_TRUE(object.seen.empty());

  message("con_toggle");  // closed: the action is everybody's again
  translateWindowMessage(win::WM_KEYUP, win::VK_UP);
  input.update();
  translateWindowMessage(win::WM_KEYDOWN, win::VK_UP);
  input.update();
  router().update();
  EXPECT_EQ(object.seen, (Lines{"con_prevcmd"}));
}
