// The road of a key press: console lines bind a key, a behaviour script
// loaded after them takes the bound actions' functions, and a key pressed,
// held and released runs those functions with the object and the action's
// values; while the console holds the input focus, the behaviour gets none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Core.h"
#include "core/RawStore.h"
#include "input/ActionBindings.h"
#include "objects/Object.h"
#include "objects/ObjectScriptBehavior.h"
#include "script/Behavior.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"
#include "tests/input/InputFixture.h"
#include "tests/script/ScratchFolder.h"
#include "tests/support/MessageLog.h"

namespace Thornwick {
namespace {

using namespace win;

// The script library's behaviour as objects see it.
using JumperBehavior = ScriptBehavior<Behavior>;

class BoundKeyBehaviorTest : public testing::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    bindingTable().clear();
    core.scriptEvents.clear();
    core.eventHandler.clearQueue();
    inputState() = InputState{};
    host = std::make_unique<ScriptVM>();
    registerScriptBindings();
    input.init();
  }
  void TearDown() override {
    input.shutdown();
    host.reset();
    bindingTable().clear();
    core.scriptEvents.clear();
    core.eventHandler.clearQueue();
    inputState() = InputState{};
    ScratchFolder::TearDown();
  }

  void line(const std::string& text) {
    core.eventHandler.queueCommand(text);
    core.eventHandler.update();
  }
  // One frame: window messages, the input update, and the delivery of what
  // it sent; what the behaviour logged in it.
  std::string frame(const std::vector<testing::WindowMessage>& messages = {}) {
    for (const auto& m : messages) translateWindowMessage(m.message, m.wParam);
    input.update();
    capture();
    core.eventHandler.update();
    return captured();
  }

  Core& core = Core::instance();
  std::unique_ptr<ScriptVM> host;
  testing::FakeInputPlatform platform;
  Input input{platform};
};

TEST_F(BoundKeyBehaviorTest, ABoundKeyRunsTheBehavioursFunctionWithTheValues) {
  line("bind INPUT_KB_SPACE jump");
  line("bind INPUT_KB_SPACE +hover");
  line("bind INPUT_KB_SPACE -land");
  writeScript("jumper.nut",
              "on <- {"
              "  function jump(o, args) { print(\"jump \" + o.getInstanceName() + \" \" + args.getI(\"mouse_x\") +"
              "    \",\" + args.getI(\"mouse_dy\") + \" \" + args.getI(\"wheel_d\") + \" \" + args.getF(\"ltrigger\") + \";\") }"
              "  function hover(o, args) { print(\"hover;\") }"
              "  function land(o, args) { print(\"land \" + args.hasData() + \";\") }"
              "}");
  JumperBehavior jumper("jumper");
  ASSERT_EQ(jumper.messageNames(), (std::vector<std::string>{"hover", "jump", "land"}));
  Object player("player", 1, "P1");
  player.insertBehavior(&jumper);

  platform.cursor = {12, 34};
  EXPECT_EQ(frame({{WM_MOUSEWHEEL, makeWParam(0, 120)}, {WM_KEYDOWN, VK_SPACE}}), "jump P1 12,34 120 0;");
  EXPECT_EQ(frame(), "hover;");
  EXPECT_EQ(frame(), "hover;");
  EXPECT_EQ(frame({{WM_KEYUP, VK_SPACE}}), "land true;");
  EXPECT_EQ(frame(), "");

  // The console claims the focus: the actions go to it alone.
  testing::MessageLog console{"jump"};
  RawStore claim;
  claim.setU32("subscriber", console.handle);
  ASSERT_TRUE(core.eventHandler.request("input_claim_focus", claim));
  EXPECT_EQ(frame({{WM_KEYDOWN, VK_SPACE}}), "");
  EXPECT_EQ(console.names(), std::vector<std::string>{"jump"});
  ASSERT_TRUE(core.eventHandler.request("input_release_focus", RawStore{}));
  frame({{WM_KEYUP, VK_SPACE}});
  EXPECT_EQ(frame({{WM_KEYDOWN, VK_SPACE}}), "jump P1 12,0 0 0;");
}

}  // namespace
}  // namespace Thornwick
