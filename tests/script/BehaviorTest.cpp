// Behaviours: which functions a behaviour takes, and when.
#include <gtest/gtest.h>

#include "core/Core.h"
#include "script/Behavior.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Table.h"
#include "tests/script/ScratchFolder.h"

namespace Thornwick {
namespace {

// Each test gets its own scratch folder, an empty table of registered script events and a fresh
// script machine. TearDown undoes them in reverse order: the machine closes before the folder
// goes, and the events are cleared again so no name registered here is taken by a behaviour in the
// next test.
class BehaviorTest : public testing::ScratchFolder {
protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    // Core is one instance for the whole process, so events left by an earlier test would
    // otherwise decide which functions this test's behaviours take.
    Core::instance().scriptEvents.clear();
    host = std::make_unique<ScriptVM>();
  }
  void TearDown() override {
    host.reset();
    Core::instance().scriptEvents.clear();
    ScratchFolder::TearDown();
  }
  // The event's name maps to itself, and a behaviour takes a function from its script only when
  // that name is a key here.
  static void registerEvent(const std::string& name) { Core::instance().scriptEvents[name] = name; }
  // Keys come out in the map's sorted order, so the expected lists below are written
  // alphabetically.
  static std::vector<std::string> keys(const std::map<std::string, Behavior::Handle>& handlers) {
    std::vector<std::string> out;
    for (const auto& [key, handle] : handlers) out.push_back(key);
    return out;
  }
  // Wraps the expression in print and returns what the machine wrote to the captured standard
  // error; a failed run is reported but still returns whatever was captured.
  std::string evaluate(const std::string& expression) {
    capture();
    EXPECT_TRUE(host->runString("print(" + expression + ")"));
    return captured();
  }

  std::unique_ptr<ScriptVM> host;
};

using Names = std::vector<std::string>;

TEST_F(BehaviorTest, OnlyRegisteredNamesAreTakenAndAReloadSeesNewOnes) {
  writeScript("jumper.nut", "on <- { function jump(o) { ::jumped <- o } function land(o) {} }");
  registerEvent("land");
  Behavior b("jumper");
  EXPECT_EQ("./assets/script/jumper.nut", b.path);
  EXPECT_EQ("jumper", b.getName());
  // Only land is registered when the behaviour is built, so jump is left out although the script
  // defines it.
  EXPECT_EQ(Names{"land"}, keys(b.messageHandlers));
  registerEvent("jump");
  b.reload();
  EXPECT_EQ((Names{"jump", "land"}), keys(b.messageHandlers));
  EXPECT_EQ((Names{"jump", "land"}), keys(b.functionHandlers));
  EXPECT_EQ(b.messageHandlers["jump"], b.functionHandlers["jump"]);  // one handle, two keys
  // The taken function still runs after "on.clear();" emptied the table.
  EXPECT_EQ("0", evaluate("on.len()"));
  // Execute returns true, and the function stores its argument in the root table, where evaluate
  // reads it back as 42.
  EXPECT_TRUE(b.messageHandlers["jump"]->Execute(42));
  EXPECT_EQ("42", evaluate("jumped"));
}

TEST_F(BehaviorTest, TwoBehavioursSharingOnKeepTheirOwnFunctions) {
  writeScript("first.nut", "on <- { function hit(o) { ::who <- \"first\" } }");
  // second.nut adds land to the `on` table that first.nut created, so it must load after first;
  // each behaviour still ends up with only its own function.
  writeScript("second.nut", "on.land <- function (o) { ::who <- \"second \" + (this == ::on) }");
  registerEvent("hit");
  registerEvent("land");
  Behavior first("first");
  Behavior second("second");
  EXPECT_EQ(Names{"hit"}, keys(first.messageHandlers));
  EXPECT_EQ(Names{"land"}, keys(second.messageHandlers));
  EXPECT_TRUE(first.messageHandlers["hit"]->Execute(0));
  EXPECT_EQ("first", evaluate("who"));
  EXPECT_TRUE(second.messageHandlers["land"]->Execute(0));
  EXPECT_EQ("second true", evaluate("who"));  // called with its own `on` table as `this`
}

TEST_F(BehaviorTest, AReloadDropsWhatTheNewFileNoLongerDefines) {
  writeScript("mover.nut", "on <- { function jump(o) {} function land(o) {} }");
  registerEvent("jump");
  registerEvent("land");
  Behavior b("mover");
  EXPECT_EQ((Names{"jump", "land"}), keys(b.functionHandlers));
  writeScript("mover.nut", "on <- { function land(o) {} }");
  b.reload();
  EXPECT_EQ(Names{"land"}, keys(b.messageHandlers));
  EXPECT_EQ(Names{"land"}, keys(b.functionHandlers));
}

TEST_F(BehaviorTest, AFileThatDoesNotCompileGivesAnEmptyBehaviour) {
  // The table's closing brace is missing, so the file does not compile.
  writeScript("broken.nut", "on <- { function jump(o) { }\n");
  registerEvent("jump");
  // An `on` table of two entries made beforehand, so the test can see whether the failed load
  // emptied it.
  ASSERT_TRUE(host->runString("on <- { jump = 1, keep = 2 }"));
  capture();
  Behavior broken("broken");
  EXPECT_NE(captured().find("broken.nut line = ("), std::string::npos);
  EXPECT_EQ(nullptr, broken.script);
  EXPECT_TRUE(broken.messageHandlers.empty());
  EXPECT_TRUE(broken.functionHandlers.empty());
  EXPECT_EQ("2", evaluate("on.len()"));  // "on.clear();" did not run

  capture();
  Behavior missing("nowhere");
  EXPECT_EQ("Script file \"./assets/script/nowhere.nut\": it is missing\n", captured());
  EXPECT_EQ(nullptr, missing.script);
  EXPECT_TRUE(missing.messageHandlers.empty());
}

TEST_F(BehaviorTest, ARunTimeErrorStopsTheScriptNotTheLoad) {
  // The table is built before the second line fails at run time, so the load keeps what `on`
  // already holds.
  writeScript("half.nut", "on <- { function jump(o) {} shout = 3 }\nnothing.here();\n");
  registerEvent("jump");
  registerEvent("shout");
  capture();
  Behavior b("half");
  EXPECT_NE(captured().find("AN ERROR HAS OCCURED [the index 'nothing' does not exist]"), std::string::npos);
  ASSERT_NE(nullptr, b.script);
  EXPECT_EQ((Names{"jump", "shout"}), keys(b.messageHandlers));  // any non-null value is taken
  capture();
  // shout is the integer 3, taken as a handler all the same, so calling it fails and Execute
  // returns false.
  EXPECT_FALSE(b.messageHandlers["shout"]->Execute(0));
  EXPECT_NE(captured().find("AN ERROR HAS OCCURED [attempt to call 'integer']"), std::string::npos);
}

TEST_F(BehaviorTest, ABehaviourMayOutliveTheMachine) {
  // The fatal-error path: the machine closes before the objects let go.
  writeScript("late.nut", "on <- { function jump(o) {} }");
  registerEvent("jump");
  // Made on the heap so it can be destroyed after the machine, at a point the test chooses.
  auto late = std::make_unique<Behavior>("late");
  Behavior::Handle kept = late->messageHandlers["jump"];
  // The machine goes first, while the behaviour and a copied handle still live.
  host.reset();
  EXPECT_FALSE(kept->Execute(0));
  late->reload();  // no machine: nothing loads
  EXPECT_TRUE(late->messageHandlers.empty());
  // The behaviour and then the last handle are dropped after the machine is gone; neither may
  // touch it.
  late.reset();
  kept.reset();
}

}  // namespace
}  // namespace Thornwick
