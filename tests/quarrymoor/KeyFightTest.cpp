// The shipped fight won by keys alone, fight after fight, each from its own
// seed of the engine's generator (which decides the mines' flights, the
// robot's taunts, the camera's shake): the scripted player of KeyPlayer.h
// only runs, picks mines up and throws them, through the window
// procedure's key messages and the game's own bindings and controls. The
// game runs on a clock stepped a sixtieth of a second a frame, so the
// robot's fists and the platforms move as they do at 60 frames a second and
// each seed plays the same in every run, under any load.
//
// Every fight must reach the win menu within twenty minutes of game time:
// none stalls. In every frame no quadrant's mine count is below 0 or above
// 4, nor are more than 4 of a launcher's mines listed, and no mine lies
// where the player cannot go for longer than it takes to fall down the pit.
// Mines do land on the two platforms that phase 3 drops: the run counts
// those that went down the pit (they would have been stranded there) and
// wants some. At the win no mine hovers over the player.
//
// One fight is also won through the real window: the game's SDL window on a
// virtual X display (Xvfb) of the test's own, the same player's keys pressed
// and let go by xdotool as a person's would be, each one held until the
// window procedure has taken it (its key state changes) before the next
// frame runs: no key is lost or seen late, however slow the X server is.
#include <SDL.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/Random.h"
#include "input/InputState.h"
#include "input/KeyMapping.h"
#include "platform/window/MainWindow.h"
#include "quarrymoor/BotRun.h"
#include "quarrymoor/KeyPlayer.h"
#include "support/KeepGlDriver.h"
#include "support/VirtualDisplay.h"

// The X11 video system's own lasting allocations are in the project's one
// suppression list, found also when the tests run outside tools/test.sh.
extern "C" const char* __lsan_default_options() { return "suppressions=" OSTREL_LSAN_SUPPRESSIONS; }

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

class KeyFight : public BotRun {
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
    keys.press = press;
    beforeFrame = [&] { keys.play(); };
    const bool over = stepUntil(
        [&] {
          if (keysLost) return true;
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
    record.won = over && !keysLost && currentMenu() == "menu_win";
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

  // What presses the player's keys (unset: the window procedure's entry),
  // and whether a key went astray, which ends the fight.
  std::function<void(win::WParam, bool)> press;
  bool keysLost = false;

  void report(uint32_t seed, const FightRecord& r) {
    std::printf("seed %u: %s in %ld frames (%.1f s of game time), health %d, %d mines down the pit (%d in phase 3)\n",
                seed, r.won ? "won" : "not won", r.frames, r.frames / 60.0, r.health, r.sunk, r.sunkInPhase3);
    if (r.won) return;
    Object* me = player();
    std::printf("  the player at %.0f, %.0f, %.0f, holding %d\n", me ? me->position.x : 0, me ? me->position.y : 0,
                me ? me->position.z : 0, me ? me->getComponent<Data>()->gets32("input_heldObject") : 0);
    for (const MineSeen& m : minesInPlay())
      std::printf("  mine %d %s at %.0f, %.0f, %.0f\n", m.id, m.state.c_str(), m.position.x, m.position.y,
                  m.position.z);
    ADD_FAILURE() << "seed " << seed << ": no win after " << r.frames << " frames: phase " << bossFight().phase + 1
                  << ", state " << bossFight().stateCode << ", menu " << currentMenu() << ", health " << r.health
                  << ", " << bossFight().mineList.size() << " mines listed";
  }
};

class FightByKeys : public KeyFight, public ::testing::WithParamInterface<int> {};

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
    report(seed, r);
    if (!r.won) return;
    sunkInPhase3 += r.sunkInPhase3;
  }
  EXPECT_GT(sunkInPhase3, 0) << "no mine landed on a platform that phase 3 dropped";
}

INSTANTIATE_TEST_SUITE_P(Seeds, FightByKeys, ::testing::Range(0, kCases));

// The names xdotool gives the player's keys.
std::string keyName(win::WParam key) {
  switch (key) {
    case win::VK_SPACE: return "space";
    case win::VK_SHIFT: return "shift";
    case win::VK_RETURN: return "Return";
    default: return std::string(1, char(std::tolower(int(key))));
  }
}

class FightInTheWindow : public KeyFight {
 protected:
  static void SetUpTestSuite() { display = new Thornwick::testing::VirtualDisplay; }
  static void TearDownTestSuite() {
    // The video system lets go of its X connection before the server goes;
    // left to the end of the process, its first look at a display that is
    // gone ends the process with an X I/O error. Mesa's driver stays loaded
    // (see TearDown).
    SDL_GL_UnloadLibrary();
    SDL_Quit();
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    KeyFight::SetUp();
    ASSERT_TRUE(display->selectForVideo()) << "Xvfb did not start";
    press = [this](win::WParam key, bool down) { typeKey(key, down); };
  }
  void TearDown() override {
    // The video system's shut-down would unload Mesa's driver, whose
    // never-freed table the leak check would then report.
    Thornwick::testing::keepGlDriverLoaded();
    KeyFight::TearDown();
  }

  // Gives the game's window the keyboard focus (asked again while the
  // window is not yet viewable and refuses it).
  bool focusTheWindow() {
    for (int attempt = 0; attempt < 10; ++attempt)
      if (display->xdotool("search --name '^Quarrymoor$' windowfocus --sync") == 0) return true;
    return false;
  }

  // The key pressed or let go in the focused window, then the window's
  // messages taken until its state shows it, with no frame run meanwhile.
  // Only a minute ends the wait: a busy machine's X server can be slow to
  // deliver what xdotool sent.
  void typeKey(win::WParam key, bool down) {
    if (keysLost) return;
    const std::string name(keyNameForVirtualKey(key));
    if (display->xdotool(std::string(down ? "keydown " : "keyup ") + keyName(key)) != 0) {
      ADD_FAILURE() << "xdotool could not press " << keyName(key);
      keysLost = true;
      return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      win::QueuedMessage message;
      while (win::peekMessage(message)) win::dispatchMessage(message);
      const int32_t state = inputState().key(name);
      if (down ? state == KeyState::Pressed || state == KeyState::Held : state == KeyState::Released) return;
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << name << (down ? " pressed" : " let go") << " in the window never reached the game";
        keysLost = true;
        return;
      }
    }
  }

  static inline Thornwick::testing::VirtualDisplay* display = nullptr;
};

TEST_F(FightInTheWindow, TheFightIsWonWithKeysPressedInTheRealWindow) {
  startGame();
  ASSERT_TRUE(focusTheWindow()) << "the game's window did not take the focus";
  ASSERT_TRUE(stepUntil([] { return currentMenu() == "menu_main"; }, 600)) << "the main menu did not open";
  // Enter on the main menu's Start, held across a frame.
  const int32_t fighter = fightStartsAfter(
      [&] {
        typeKey(win::VK_RETURN, true);
        stepUntil([] { return false; }, 1);
        typeKey(win::VK_RETURN, false);
      },
      -1);
  ASSERT_GT(fighter, 0);
  ASSERT_FALSE(keysLost);
  const uint32_t seed = 1;
  const FightRecord r = fight(seed);
  report(seed, r);
}

}  // namespace
}  // namespace quarrymoortest
