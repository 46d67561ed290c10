// The shipped game played through from its main menu: a test behaviour on
// the player hits the robot whenever the fight can be hurt (as a thrown
// mine reaching it does) and walks off a quadrant whose platform is down,
// until the fight passes phases 2 and 3 and the win menu opens; Retry starts
// a fresh fight. A player whose health drops to 0 loses: "menu_back" on the
// lose menu leaves for the main menu and the fight does not open it again.
// A fight left from the pause menu leaves no mines on the next one's list,
// and a lost fight's Retry starts over with the full bar.
#include <algorithm>

#include "game/BossFight.h"
#include "quarrymoor/BotRun.h"
#include "ui/HealthBar.h"

namespace quarrymoortest {
namespace {

using PlayThrough = BotRun;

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

  // Retry: a fresh fight, the player at full health again, and none of the
  // last fight's mines left on the fight's list (they would block launches).
  fighter = fightStartsAfter([] { act("menu_active"); }, fighter);
  ASSERT_GT(fighter, 0);
  EXPECT_EQ(playerHealth(), fullHealth);
  EXPECT_EQ(bossFight().phase, 0);
  EXPECT_TRUE(bossFight().mineList.empty()) << bossFight().mineList.size() << " mines of the last fight are listed";

  // The player's health runs out: the lose menu.
  player()->getComponent<Data>()->sets32("health", 0);
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_lose"; }, 1200)) << "no lose menu; menu " << currentMenu();

  // Backing out of it leaves the arena for the main menu, and the lost fight
  // does not come back with its menu.
  act("menu_back");
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main" && currentLevel() == "intro"; }, 600))
      << "menu_back on the lose menu: menu " << currentMenu() << ", level " << currentLevel();
  EXPECT_FALSE(stepUntil([] { return currentMenu() != "menu_main"; }, 300)) << "the menu " << currentMenu() << " opened";

  // Left midway from the pause menu once mines are out: the next fight's
  // list holds none of them (they would block its launches).
  fighter = startFight(fighter);
  ASSERT_GT(fighter, 0);
  ASSERT_TRUE(stepUntil([] { return !bossFight().mineList.empty(); }, 12000)) << "the fight launched no mine";
  act("menu_pause");
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_pause"; }, 60)) << "no pause menu; menu " << currentMenu();
  act("menu_next");  // from Resume to Main menu
  ASSERT_TRUE(stepUntil([] { return true; }, 1));
  act("menu_active");
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main" && currentLevel() == "intro"; }, 600))
      << "Main menu on the pause menu: menu " << currentMenu() << ", level " << currentLevel();

  // Lost again from a new start; this time Retry.
  fighter = startFight(fighter);
  ASSERT_GT(fighter, 0);
  EXPECT_TRUE(bossFight().mineList.empty()) << bossFight().mineList.size() << " mines of the left fight are listed";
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
