// The tables "robot" and "update" as scripts meet them: their names and
// argument counts, a script calling every function, and calls that are
// script errors (a wrong count, something else where the player Object is
// expected) and change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

#include "FakeArena.h"
#include "game/GameScript.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Bind.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// The arena fixture with the game's functions installed and a script VM whose root table holds the
// player Object as "hero", so scripts can pass it wherever an Object is expected.
class GameScriptTest : public FakeArena {
 protected:
  void SetUp() override {
    // The arena comes first, so the player exists before it is bound as "hero".
    FakeArena::SetUp();
    installGame();
    host = std::make_unique<ScriptVM>();
    registerScriptBindings(host->vm);
    bind::RootTable(host->vm).SetInstance("hero", player);
  }
  void TearDown() override {
    // The VM is dropped first, while the fight world is still installed and the bound player still
    // lives.
    host.reset();
    FakeArena::TearDown();
  }

  // What the script printed.
  std::string run(const std::string& text) {
    ::testing::internal::CaptureStderr();
    // A failed run is flagged, but what it printed is still returned, so callers can compare it
    // too.
    EXPECT_TRUE(host->runString(text)) << text;
    return ::testing::internal::GetCapturedStderr();
  }
  std::set<std::string> callablesOf(const std::string& table) {
    // Each entry prints as "name/count". The count is paramscheck minus one, since paramscheck
    // also counts the implicit this; create, whose paramscheck is 1, prints "create/0".
    std::istringstream words(run("foreach (k, v in " + table + ") print(k + \"/\" + (v.getinfos().paramscheck - 1) + \" \");"));
    std::set<std::string> out;
    // Splitting on whitespace into a set drops the order of the table's foreach.
    for (std::string word; words >> word;) out.insert(word);
    return out;
  }

  std::unique_ptr<ScriptVM> host;
};

TEST_F(GameScriptTest, TablesHoldTheirFunctionsWithTheirArgumentCounts) {
  EXPECT_EQ(callablesOf("robot"), (std::set<std::string>{"create/0", "hit/0", "hitPlayer/0", "pause/0",
                                                          "removeMineFromList/2", "update/0"}));
  EXPECT_EQ(callablesOf("update"), (std::set<std::string>{"a2_boundary/1", "a2_p1_input/1", "a2_pickup_indicator/1",
                                                           "a2_vertScroll/1", "p1_animManager/1"}));
}

TEST_F(GameScriptTest, AScriptCallsEveryFunction) {
  playerData().setvec3("input_dir", {1, 0, 0});
  playerData().setf32("p1_sprint_speed", 10);
  // The list and count are set so removeMineFromList(1, 77) has a mine to take. create resets the
  // count to 0 and keeps the list, and the removal then brings that count to -1.
  bossFight().mineList = {77, 78};
  bossFight().mineCount[1] = 2;
  EXPECT_EQ(run("robot.create(); robot.pause(); robot.update(); robot.hit(); robot.hitPlayer();"
                "robot.removeMineFromList(1, 77);"
                "update.p1_animManager(hero); update.a2_p1_input(hero); update.a2_boundary(hero);"
                "update.a2_vertScroll(hero); update.a2_pickup_indicator(hero); print(\"done\");"),
            "done");
  EXPECT_EQ(bossFight().phase, 0) << "created";
  EXPECT_EQ(bossFight().pauseStore, 0) << "paused once";
  EXPECT_EQ(bossFight().mineList, std::vector<int32_t>{78});
  EXPECT_EQ(bossFight().mineCount[1], -1) << "create zeroed the counts, the list it keeps";
  EXPECT_EQ(world.only({"now player"}), Trace{"now player hero_idle"});
  // Input (1, 0, 0) at sprint speed 10 moves x from 100 to 110, the boundary leaves it there, and
  // the vertical scroll adds 5 to y.
  EXPECT_EQ(player->position, (Vec3{110, 5, 200})) << "moved, bounded and scrolled";
  EXPECT_EQ(world.only({"billboard"}).size(), 1u);
  // The next frame's update runs the intro.
  ++Core::instance().frameNumber;
  run("robot.update();");
  EXPECT_EQ(bossFight().stateCode, kStateIntro);
}

TEST_F(GameScriptTest, WrongCallsAreScriptErrorsAndChangeNothing) {
  player->position = {0, 3, 0};
  const char* calls[] = {
      "robot.create(1)",         "robot.update(null)",      "robot.hit(1, 2)",
      "robot.removeMineFromList(1)", "robot.removeMineFromList(\"a\", 1)",
      "update.a2_boundary()",    "update.a2_boundary(hero, hero)",
      "update.a2_boundary(5)",   "update.a2_boundary(null)", "update.a2_vertScroll(\"hero\")",
      "update.a2_p1_input({})",  "update.p1_animManager(g)", "update.a2_pickup_indicator([])",
  };
  for (const char* call : calls) {
    // "ran" is printed only if the call returned, so "error" shows that the binding raised a
    // script error.
    const std::string printed = run(std::string("try { ") + call + "; print(\"ran\"); } catch (e) { print(\"error\"); }");
    EXPECT_EQ(printed, "error") << call;
  }
  // With every call rejected, the player has not moved, the fight was never created and the
  // world's trace is empty.
  EXPECT_EQ(player->position, (Vec3{0, 3, 0}));
  EXPECT_EQ(bossFight().phase, 0);
  EXPECT_EQ(bossFight().onTimer, &fightNothing) << "never created";
  EXPECT_EQ(world.trace, Trace{});
  // The binding's own texts.
  EXPECT_EQ(run("try { update.a2_boundary(5); } catch (e) { print(e); }"), "the object is not a class instance");
  EXPECT_EQ(run("try { robot.create(1); } catch (e) { print(e); }"), "wrong number of parameters");
}

}  // namespace
