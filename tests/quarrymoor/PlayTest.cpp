// The shipped game played through from its main menu: a test behaviour on
// the player hits the robot whenever the fight can be hurt (as a thrown
// mine reaching it does) and walks off a quadrant whose platform is down,
// until the fight passes phases 2 and 3 and the win menu opens; Retry starts
// a fresh fight. A player whose health drops to 0 loses: "menu_back" on the
// lose menu leaves for the main menu and the fight does not open it again;
// a lost fight's Retry starts over with the full bar.
#include <algorithm>

#include "game/BossFight.h"
#include "quarrymoor/GameRun.h"
#include "squirrel/bind/Bind.h"
#include "ui/HealthBar.h"

namespace quarrymoortest {
namespace {

int fightState() { return bossFight().stateCode; }
bool fightVulnerable() { return bossFight().vulnerable; }
bool fightPlatformDown(int quadrant) { return quadrant >= 0 && quadrant < 4 && bossFight().platformDown[quadrant]; }

// Plays for the player while the fight runs. It waits at a spot out of the
// sweep's reach (a front corner, or a back one while a front platform is
// down); when the robot starts an attack or a counter, which strike the
// platform the player stands on, it runs to another quadrant's spot, and it
// leaves a platform that is down.
const char* const kBot = R"(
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

class PlayThrough : public GameRun {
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

TEST_F(PlayThrough, WinsAllThreePhasesAndLosesWhenTheHealthRunsOut) {
  startGame();
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main"; }, 600)) << "the main menu did not open";
  EXPECT_EQ(currentLevel(), "intro");

  int32_t fighter = startFight(-1);
  ASSERT_GT(fighter, 0);
  const long fightStart = frames;
  const int32_t fullHealth = playerHealth();
  ASSERT_GT(fullHealth, 0);

  // Ten minutes of game time are far more than a fight takes.
  int highestPhase = 0;
  const bool won = stepUntil(
      [&] {
        highestPhase = std::max(highestPhase, bossFight().phase);
        return currentMenu() == "menu_win";
      },
      36000);
  ASSERT_TRUE(won) << "no win after " << frames << " frames: phase " << bossFight().phase + 1 << ", menu "
                   << currentMenu() << ", health " << playerHealth();
  EXPECT_GE(highestPhase, 2) << "the fight was won without reaching phase 3";
  EXPECT_EQ(currentLevel(), "arena");
  const long winFrames = frames - fightStart;
  std::printf("the fight was won in %ld frames (%.1f s of game time)\n", winFrames, winFrames / 60.0);

  // Retry: a fresh fight, the player at full health again.
  fighter = fightStartsAfter([] { act("menu_active"); }, fighter);
  ASSERT_GT(fighter, 0);
  EXPECT_EQ(playerHealth(), fullHealth);
  EXPECT_EQ(bossFight().phase, 0);

  // The player's health runs out: the lose menu.
  player()->getComponent<Data>()->sets32("health", 0);
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_lose"; }, 1200)) << "no lose menu; menu " << currentMenu();

  // Backing out of it leaves the arena for the main menu, and the lost fight
  // does not come back with its menu.
  act("menu_back");
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main" && currentLevel() == "intro"; }, 600))
      << "menu_back on the lose menu: menu " << currentMenu() << ", level " << currentLevel();
  EXPECT_FALSE(stepUntil([] { return currentMenu() != "menu_main"; }, 300)) << "the menu " << currentMenu() << " opened";

  // Lost again from a new start; this time Retry.
  fighter = startFight(fighter);
  ASSERT_GT(fighter, 0);
  player()->getComponent<Data>()->sets32("health", 0);
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_lose"; }, 1200)) << "no lose menu; menu " << currentMenu();
  fighter = fightStartsAfter([] { act("menu_active"); }, fighter);
  ASSERT_GT(fighter, 0);
  EXPECT_EQ(playerHealth(), fullHealth);
  // One frame drawn with the new player: the bar is full again.
  ASSERT_TRUE(stepUntil([] { return true; }, 1));
  EXPECT_EQ(healthBar().maxHealth, fullHealth);
  EXPECT_FLOAT_EQ(healthBar().fillX(playerHealth()), HealthBar::kBaseX);
}

}  // namespace
}  // namespace quarrymoortest
