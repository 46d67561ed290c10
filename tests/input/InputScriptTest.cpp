// The script class "Input" and its global "gInput": the three vibration
// methods, no script constructor, and the global let go with the system.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "InputFixture.h"
#include "script/ScriptVM.h"
#include "support/FakeClock.h"
#include "tests/script/ScratchFolder.h"

namespace Thornwick::testing {
namespace {

class InputScriptTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    inputState() = InputState{};
    Core::instance().eventHandler.clearQueue();
    Core::instance().timer.start();
    host = std::make_unique<ScriptVM>();
  }
  void TearDown() override {
    host.reset();
    Core::instance().eventHandler.clearQueue();
    inputState() = InputState{};
    ScratchFolder::TearDown();
  }
  // Runs the text; what it printed and the errors it raised.
  std::string run(const std::string& text) {
    ::testing::internal::CaptureStderr();
    host->runString(text);
    return ::testing::internal::GetCapturedStderr();
  }

  FakeClock clock;
  FakeInputPlatform platform;
  pad::VirtualPad pad;
  std::unique_ptr<ScriptVM> host;
};

TEST_F(InputScriptTest, TheVibrationMethods) {
  Input input(platform, pad);
  input.init();
  const VibrationQueue& queue = input.vibrationQueue();

  EXPECT_EQ(run("gInput.vibratePause();"), "");
  EXPECT_TRUE(queue.isPaused());
  addVibration({}, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_EQ(run("gInput.vibrateUnpause();"), "");
  EXPECT_FALSE(queue.isPaused());
  addVibration({}, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(run("gInput.vibrateReset();"), "");
  EXPECT_EQ(queue.size(), 0u);
  // A method that returns nothing gives the script null.
  EXPECT_EQ(run("print(gInput.vibrateReset() == null);"), "true");
  input.shutdown();
}

TEST_F(InputScriptTest, ScriptsCannotMakeOneAndMethodsTakeNoArguments) {
  Input input(platform, pad);
  input.init();
  EXPECT_NE(run("local i = Input();").find("the class 'Input' has no script constructor"),
            std::string::npos);
  EXPECT_NE(run("gInput.vibratePause(1);").find("wrong number of parameters"), std::string::npos);
  EXPECT_FALSE(input.vibrationQueue().isPaused());
  input.shutdown();
}

TEST_F(InputScriptTest, TheGlobalGoesWithTheSystem) {
  {
    Input input(platform, pad);
    input.init();
    EXPECT_EQ(run("print(gInput instanceof Input);"), "true");
    {
      Input copy(input);  // a prototype's copy was never published
    }
    EXPECT_EQ(run("print(gInput instanceof Input);"), "true");
    input.shutdown();
  }
  EXPECT_EQ(run("print(gInput == null);"), "true");
}

}  // namespace
}  // namespace Thornwick::testing
