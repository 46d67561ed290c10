#pragma once
// The shipped game with a test behaviour, "event_test_bot", on the arena's
// player: it plays for the player (see kBot), reading the fight's record
// through root functions of the test's own.
#include <fstream>
#include <iterator>

#include "game/BossFight.h"
#include "quarrymoor/GameRun.h"
#include "squirrel/bind/Bind.h"

namespace quarrymoortest {

inline int fightState() { return bossFight().stateCode; }
inline bool fightVulnerable() { return bossFight().vulnerable; }
inline bool fightPlatformDown(int quadrant) { return quadrant >= 0 && quadrant < 4 && bossFight().platformDown[quadrant]; }

// Plays for the player while the fight runs. It waits at a spot out of the
// sweep's reach (a front corner, or a back one while a front platform is
// down); when the robot starts an attack or a counter, which strike the
// platform the player stands on, it runs to another quadrant's spot, and it
// leaves a platform that is down.
inline const char* const kBot = R"(
spots <- [[-420.0, -470.0], [-300.0, 420.0], [300.0, 420.0], [420.0, -470.0]];
spot <- 1;
lastState <- -1;
function spotStands(i) { return !fightPlatformDown(i); }
on.update <- function(o, args) {
  if (g.isGamePaused()) return;
  if (fightVulnerable()) robot.hit();
  local state = fightState();
  local threat = state != ::lastState && (state == 1 || state == 7);
  ::lastState = state;
  local p = o.getPosition();
  local here = quadrantOf(p.x, p.z);
  if (threat || !spotStands(::spot) || fightPlatformDown(here)) {
    // The front quadrants first, then the back ones; never the one it is on.
    foreach (i in [1, 2, 0, 3]) {
      if (i == here || !spotStands(i)) continue;
      ::spot = i;
      break;
    }
  }
  local s = ::spots[::spot];
  local dx = s[0] - p.x, dz = s[1] - p.z;
  if (dx * dx + dz * dz > 100.0) gFactory.getData(o).setvec3("input_dir", vec3(dx, 0, dz));
}
)";

class BotRun : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    if (HasFatalFailure()) return;
    writeScript("event_test_bot.nut", kBot);
    // The arena's player gets the test behaviour too.
    const std::filesystem::path arena = dir / "assets" / "levels" / "arena";
    std::ifstream in(arena, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string listed = "    event_a2_player";
    const size_t at = text.find(listed);
    ASSERT_NE(at, std::string::npos) << "the arena's player has no behaviour event_a2_player";
    text.insert(at + listed.size(), "\n    event_test_bot");
    std::ofstream(arena, std::ios::binary) << text;
  }

  void startGame() {
    start();
    bind::RootTable(bind::defaultVM()).Func("fightVulnerable", &fightVulnerable);
    bind::RootTable(bind::defaultVM()).Func("fightState", &fightState);
    bind::RootTable(bind::defaultVM()).Func("fightPlatformDown", &fightPlatformDown);
  }

  // From the main menu, Start: the arena's fight with a new player.
  int32_t startFight(int32_t previousPlayer) {
    return fightStartsAfter([] { act("menu_active"); }, previousPlayer);
  }
  int32_t fightStartsAfter(const std::function<void()>& action, int32_t previousPlayer) {
    action();
    const bool started = stepUntil(
        [&] { return currentLevel() == "arena" && currentMenu().empty() && player() && player()->id != previousPlayer; },
        600);
    EXPECT_TRUE(started) << "no fight began; level " << currentLevel() << ", menu " << currentMenu();
    return started ? player()->id : -1;
  }
};

}  // namespace quarrymoortest
