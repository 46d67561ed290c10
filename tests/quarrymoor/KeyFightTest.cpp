// The shipped fight won by keys alone, fight after fight, each from its own
// seed of the engine's generator (which decides the mines' flights, the
// robot's taunts, the camera's shake): the scripted player of KeyPlayer.h
// only runs, picks mines up and throws them, through the window
// procedure's key messages and the game's own bindings and controls. The
// game runs on a clock stepped a sixtieth of a second a frame, so the
// robot's fists and the platforms move as they do at 60 frames a second and
// each seed plays the same on any machine, under any load.
//
// Every fight must reach the win menu within twenty minutes of game time:
// none stalls. In every frame no quadrant's mine count is below 0 or above
// 4, nor are more than 4 of a launcher's mines listed, and no mine lies
// where the player cannot go for longer than it takes to fall down the pit.
// Mines do land on the two platforms that phase 3 drops: the run counts
// those that went down the pit (they would have been stranded there) and
// wants some. At the win no mine hovers over the player.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/Random.h"
#include "quarrymoor/BotRun.h"
#include "quarrymoor/KeyPlayer.h"

namespace quarrymoortest {
namespace {

// Fights per test case; the cases run side by side.
constexpr int kFightsPerCase = 4;
constexpr int kCases = 5;

struct FightRecord {
  bool won = false;
  long frames = 0;
  int32_t health = 0;
  int sunkInPhase3 = 0;  // mines that went down the pit in phase 3
  int sunk = 0;
};

class FightByKeys : public BotRun, public ::testing::WithParamInterface<int> {
 protected:
  // The arena's player is left to the keys: the test behaviour of BotRun
  // (which hits the robot by itself) is not listed.
  void SetUp() override {
    GameRun::SetUp();
    useFrameClock();
  }

  FightRecord fight(uint32_t seed) {
    FightRecord record;
    seedRandom(seed);
    const long start = frames;
    std::map<int32_t, MineSeen> lastSeen;
    std::map<int32_t, int> strandedFor;  // frames a mine has lain where the player cannot go
    KeyPlayer keys;
    beforeFrame = [&] { keys.play(); };
    const bool over = stepUntil(
        [&] {
          const BossFight& f = bossFight();
          checkCounts(seed);
          const std::vector<MineSeen> mines = minesInPlay();
          std::map<int32_t, MineSeen> now;
          for (const MineSeen& m : mines) now[m.id] = m;
          for (const auto& [id, m] : lastSeen)
            if (!now.count(id) && m.position.y < -100) {
              ++record.sunk;
              if (f.phase == 2) ++record.sunkInPhase3;
            }
          lastSeen = now;
          for (const MineSeen& m : mines) {
            const bool stranded = m.state == "resting" && f.phase < 3 && f.platformDown[quadrantOf(m.position.x, m.position.z)];
            int& count = strandedFor[m.id];
            count = stranded ? count + 1 : 0;
            EXPECT_LT(count, 60) << "seed " << seed << ": mine " << m.id << " has lain for a second on a platform "
                                 << "that is down, at " << m.position.x << ", " << m.position.y << ", " << m.position.z;
          }
          return currentMenu() == "menu_win" || currentMenu() == "menu_lose";
        },
        20 * 60 * 60);
    beforeFrame = nullptr;
    keys.letGoOfEverything();
    record.frames = frames - start;
    record.won = over && currentMenu() == "menu_win";
    record.health = playerHealth();
    if (record.won) {
      for (const MineSeen& m : minesInPlay())
        EXPECT_NE(m.state, "carried") << "seed " << seed << ": a mine hovers over the player at the win";
    }
    return record;
  }

  static void checkCounts(uint32_t seed) {
    const BossFight& f = bossFight();
    int listed[4] = {0, 0, 0, 0};
    for (int32_t id : f.mineList)
      if (int q = launchedFrom(id); q >= 0) ++listed[q];
    for (int q = 0; q < 4; ++q) {
      EXPECT_GE(f.mineCount[q], 0) << "seed " << seed << ", quadrant " << q;
      EXPECT_LE(f.mineCount[q], kMaxMinesPerQuadrant) << "seed " << seed << ", quadrant " << q;
      EXPECT_LE(listed[q], kMaxMinesPerQuadrant) << "seed " << seed << ", quadrant " << q;
    }
  }
};

TEST_P(FightByKeys, EveryFightIsWonByRunningPickingUpAndThrowing) {
  startGame();
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main"; }, 600)) << "the main menu did not open";
  int32_t fighter = -1;
  int sunkInPhase3 = 0;
  for (int i = 0; i < kFightsPerCase; ++i) {
    // OSTREL_FIRST_SEED plays other seeds by hand.
    const char* first = std::getenv("OSTREL_FIRST_SEED");
    const uint32_t seed = (first ? std::atoi(first) : 1) + GetParam() * kFightsPerCase + i;
    // Start from the main menu, then Retry from the win menu.
    fighter = fightStartsAfter([] { act("menu_active"); }, fighter);
    ASSERT_GT(fighter, 0);
    const FightRecord r = fight(seed);
    std::printf("seed %u: %s in %ld frames (%.1f s of game time), health %d, %d mines down the pit (%d in phase 3)\n",
                seed, r.won ? "won" : "not won", r.frames, r.frames / 60.0, r.health, r.sunk, r.sunkInPhase3);
    if (!r.won) {
      Object* me = player();
      std::printf("  the player at %.0f, %.0f, %.0f, holding %d\n", me ? me->position.x : 0, me ? me->position.y : 0,
                  me ? me->position.z : 0, me ? me->getComponent<Data>()->gets32("input_heldObject") : 0);
      for (const MineSeen& m : minesInPlay())
        std::printf("  mine %d %s at %.0f, %.0f, %.0f\n", m.id, m.state.c_str(), m.position.x, m.position.y,
                    m.position.z);
    }
    ASSERT_TRUE(r.won) << "seed " << seed << ": no win after " << r.frames << " frames: phase "
                       << bossFight().phase + 1 << ", state " << bossFight().stateCode << ", menu " << currentMenu()
                       << ", health " << r.health << ", " << bossFight().mineList.size() << " mines listed";
    sunkInPhase3 += r.sunkInPhase3;
  }
  EXPECT_GT(sunkInPhase3, 0) << "no mine landed on a platform that phase 3 dropped";
}

INSTANTIATE_TEST_SUITE_P(Seeds, FightByKeys, ::testing::Range(0, kCases));

}  // namespace
}  // namespace quarrymoortest
