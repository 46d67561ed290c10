// The quadrant rules, the mine launches and their limits, the mine list,
// the platforms and the player's controls.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeArena.h"
#include "core/RawStore.h"
#include "game/Arena.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// Fixture over FakeArena with two shortcuts: the fight's mine list, returned by reference so a
// test can assign or clear it in place, and a vec3 read from the Data of the object with a given
// id.
class ArenaTest : public FakeArena {
 protected:
  std::vector<int32_t>& mines() { return bossFight().mineList; }
  // findObject is dereferenced without a check, so the id must belong to an object still in the
  // world.
  Vec3 dataVec(int32_t id, const char* key) { return RecordingWorld::data(*world.findObject(id)).getvec3(key); }
};

// Each case gives both functions the same point. Inside a quadrant they agree, while on an axis
// they differ: at (0, 1), quadrantOf gives 2 and launchQuadrantOf gives 1.
TEST_F(ArenaTest, QuadrantRulesDifferOnlyOnAZeroXOrZ) {
  struct Case {
    float x, z;
    int quadrant, launcher;
  };
  const Case cases[] = {
      {-1, -1, 0, 0}, {-1, 1, 1, 1}, {1, 1, 2, 2}, {1, -1, 3, 3},  // inside the quadrants
      {0, 1, 2, 1},                                                 // the facing (0, 0, 1)
      {0, -1, 3, 0},  {-1, 0, 1, 0}, {1, 0, 3, 3},  {0, 0, 3, 0},
      {-0.0f, 1, 2, 1},  // -0 is not below 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quadrantOf(c.x, c.z), c.quadrant) << c.x << ", " << c.z;
    EXPECT_EQ(launchQuadrantOf(c.x, c.z), c.launcher) << c.x << ", " << c.z;
  }
}

// Seeding with 1 before each launcher gives all four the same two draws. 41 picks x along the
// launcher's span and 18467 picks the speed, so with a power of 17 shootVel is 18467/32768 × 17 +
// 1, about 10.58.
TEST_F(ArenaTest, LaunchedMineIsListedPlacedAndAimedFromTwoDraws) {
  for (int q = 0; q < 4; ++q) {
    seedRandom(1);  // 41, then 18467
    bool hooksSawItBare = false;
    // The make hook records whether the mine still had a zero position and no startPos when it
    // ran, which shows the launch sets both only after making it.
    world.onMake = [&](Object& mine) {
      hooksSawItBare = mine.position == Vec3{} && !mine.REQ_VAL("startPos", "vec3");
    };
    ASSERT_TRUE(launchMine(q, 17));
    const int32_t id = mines().back();
    const MineLauncher& l = kMineLaunchers[q];
    const float x = l.fromX + 41.0f / 32768.0f * (l.toX - l.fromX);
    const float len = length(Vec3{x, 0.4f, l.z});
    // The expected direction is (x, 0.4, z) scaled to unit length, z being the launcher's own.
    const Vec3 dir{x / len, 0.4f / len, l.z / len};
    EXPECT_TRUE(hooksSawItBare) << "its hooks run before its position and Data";
    EXPECT_EQ(world.findObject(id)->position, l.position);
    EXPECT_EQ(dataVec(id, "startPos"), l.position);
    EXPECT_EQ(dataVec(id, "shootDir"), dir);
    EXPECT_FLOAT_EQ(RecordingWorld::data(*world.findObject(id)).getf32("shootVel"), 18467.0f / 32768.0f * 17 + 1);
  }
  EXPECT_EQ(kMineLaunchers[0].position, (Vec3{-409, 65, -505}));
  EXPECT_EQ(kMineLaunchers[3].position, (Vec3{404, 65, -505}));

  // An "a2mine" that cannot be made: nothing listed, nothing drawn.
  world.unmakeable.insert("a2mine");
  // Reseeded so the draw checked at the end shows whether the failed launch used one: 41 still
  // coming first means it drew nothing.
  seedRandom(1);
  const size_t listed = mines().size();
  EXPECT_FALSE(launchMine(0, 17));
  EXPECT_EQ(mines().size(), listed);
  EXPECT_EQ(nextRandom(), 41);
}

// Launchers are tried in order 0 to 3. One is skipped when launchQuadrantOf gives it for the
// facing or its count already stands at 4, and the volley stops once the list holds 10. Facing (1,
// 0, -1) gives launcher 3, so 0, 1 and 2 fire; a count of -1 is below the limit and fires.
TEST_F(ArenaTest, VolleySkipsTheFacedLauncherWithinBothLimits) {
  // (facing, mines listed, counts) -> launchers fired, in order
  struct Case {
    Vec3 facing;
    int listed;
    std::array<int, 4> counts;
    std::vector<int> fired;
  };
  const Case cases[] = {
      {{0, 0, 1}, 0, {0, 0, 0, 0}, {0, 2, 3}},   // launchQuadrantOf(0, 1) is 1
      {{1, 0, -1}, 0, {0, 0, 0, 0}, {0, 1, 2}},
      {{0, 0, 1}, 9, {0, 0, 0, 0}, {0}},         // the list fills after one
      {{0, 0, 1}, 10, {0, 0, 0, 0}, {}},
      {{0, 0, 1}, 0, {4, 0, 3, 4}, {2}},          // counts at 4 are skipped
      {{0, 0, 1}, 0, {-1, 0, 0, 0}, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    bossFight().facing = c.facing;
    // Repeated entries of id 999 only bring the list to the case's length.
    mines().assign(c.listed, 999);
    std::copy(c.counts.begin(), c.counts.end(), bossFight().mineCount);
    // Erased so each case checks that the volley creates numMines when absent and sets it to the
    // number fired.
    robotData().s32s.erase("numMines");
    const int32_t first = world.nextId;
    launchMines(2);
    std::vector<int> fired;
    // Ids from first up to nextId are the objects made by this volley; each is matched to a
    // launcher by its position.
    for (int32_t id = first; id < world.nextId; ++id) {
      for (int q = 0; q < 4; ++q)
        if (world.findObject(id)->position == kMineLaunchers[q].position) fired.push_back(q);
    }
    EXPECT_EQ(fired, c.fired) << vec(c.facing) << " with " << c.listed;
    EXPECT_TRUE(robotData().exists("numMines", "s32")) << "created when absent";
    EXPECT_EQ(robotData().gets32("numMines"), static_cast<int>(c.fired.size()));
    for (int q : c.fired) EXPECT_EQ(bossFight().mineCount[q], c.counts[q] + 1);
  }
}

// Mode 3 fires launcher 2, then launcher 1. Each is counted in its own quadrant and held to the
// same two limits as a volley, but numMines is left alone; it is preset to 7 to show it stays.
TEST_F(ArenaTest, PhaseThreePairIsCountedInItsQuadrantsWithinBothLimits) {
  // (mines listed, counts of quadrants 1 and 2) -> launchers fired, in order
  struct Case {
    int listed, count1, count2;
    std::vector<int> fired;
  };
  const Case cases[] = {
      {0, 0, 0, {2, 1}},
      {0, 3, 3, {2, 1}},  // each reaches its limit
      {0, 4, 0, {2}},     // a quadrant at 4 fires nothing
      {0, 0, 4, {1}},
      {0, 4, 4, {}},
      {9, 0, 0, {2}},     // the list fills after one
      {10, 0, 0, {}},
  };
  for (const Case& c : cases) {
    mines().assign(c.listed, 999);
    std::fill(std::begin(bossFight().mineCount), std::end(bossFight().mineCount), 0);
    bossFight().mineCount[1] = c.count1;
    bossFight().mineCount[2] = c.count2;
    robotData().sets32("numMines", 7);
    const int32_t first = world.nextId;
    launchMines(3);
    std::vector<int> fired;
    for (int32_t id = first; id < world.nextId; ++id)
      for (int q = 0; q < 4; ++q)
        if (world.findObject(id)->position == kMineLaunchers[q].position) fired.push_back(q);
    const std::string what = std::to_string(c.listed) + " listed, counts " + std::to_string(c.count1) + " and " +
                             std::to_string(c.count2);
    EXPECT_EQ(fired, c.fired) << what;
    const auto firedFrom = [&](int q) { return static_cast<int>(std::count(fired.begin(), fired.end(), q)); };
    EXPECT_EQ(bossFight().mineCount[1], c.count1 + firedFrom(1)) << what;
    EXPECT_EQ(bossFight().mineCount[2], c.count2 + firedFrom(2)) << what;
    EXPECT_EQ(bossFight().mineCount[0], 0) << what;
    EXPECT_EQ(bossFight().mineCount[3], 0) << what;
    EXPECT_EQ(robotData().gets32("numMines"), 7) << what << ": the pair is not in \"numMines\"";
  }
}

// Two volleys per round fill the list, and every third round one mine per quadrant is taken off as
// the scripts would. After each round, every quadrant's count must equal its live mines.
TEST_F(ArenaTest, VolleyAfterVolleyNoCountGoesBelow0OrAbove4) {
  // Volleys, each followed by the scripts taking one mine of every quadrant
  // off the list as they blow up: the counts follow the live mines.
  mines().clear();
  std::fill(std::begin(bossFight().mineCount), std::end(bossFight().mineCount), 0);
  // A mine's quadrant is read from its startPos, which the launch sets to its launcher's position.
  auto quadrantOfMine = [&](int32_t id) {
    const Vec3 start = dataVec(id, "startPos");
    return quadrantOf(start.x, start.z);
  };
  for (int round = 0; round < 12; ++round) {
    launchMines(3);
    launchMines(3);
    if (round % 3 == 2) {
      for (int q = 0; q < 4; ++q) {
        const auto it = std::find_if(mines().begin(), mines().end(), [&](int32_t id) { return quadrantOfMine(id) == q; });
        if (it != mines().end()) robotRemoveMineFromList(q, *it);
      }
    }
    int live[4] = {0, 0, 0, 0};
    for (int32_t id : mines()) ++live[quadrantOfMine(id)];
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(bossFight().mineCount[q], live[q]) << "round " << round << ", quadrant " << q;
      EXPECT_GE(bossFight().mineCount[q], 0) << "round " << round << ", quadrant " << q;
      // The limit is checked on the mines actually listed per quadrant, not only on the counters.
      EXPECT_LE(live[q], kMaxMinesPerQuadrant) << "round " << round << ", quadrant " << q;
    }
  }
}

// Removal erases every entry equal to the id and lowers the quadrant's count once, whether or not
// the id was listed. Here 5 appears twice, both go, and the count falls from 2 to 1.
TEST_F(ArenaTest, RemovingAMineTakesEveryEntryAndAlwaysLowersTheCount) {
  mines() = {5, 9, 5, 7};
  bossFight().mineCount[2] = 2;
  robotRemoveMineFromList(2, 5);
  EXPECT_EQ(mines(), (std::vector<int32_t>{9, 7}));
  EXPECT_EQ(bossFight().mineCount[2], 1);
  // Not listed: the count still goes down, below 0 too, and then allows
  // more than four launches from that quadrant.
  robotRemoveMineFromList(2, 1234);
  // Two removals of an unlisted id take the count from 1 through 0 to -1.
  robotRemoveMineFromList(2, 1234);
  EXPECT_EQ(bossFight().mineCount[2], -1);
  EXPECT_EQ(mines(), (std::vector<int32_t>{9, 7}));
  // Out of range: no count changes, the entries still go.
  robotRemoveMineFromList(4, 9);
  robotRemoveMineFromList(-1, 7);
  EXPECT_TRUE(mines().empty());
  EXPECT_EQ(bossFight().mineCount[2], -1);
  // An id whose object is already gone leaves the list too.
  ASSERT_TRUE(launchMine(0, 17));
  const int32_t gone = mines().back();
  // The object leaves the world before the list is touched, so removal must not depend on it.
  world.remove(gone);
  robotRemoveMineFromList(0, gone);
  EXPECT_TRUE(mines().empty());
}

// The name's suffix follows quadrantOf of the facing, and the quadrant is written back to the
// fight. A zero facing lands in quadrant 3, the platform "br".
TEST_F(ArenaTest, PlatformNameFollowsTheFacingAndStoresItsQuadrant) {
  const std::pair<Vec3, const char*> cases[] = {
      {{0, 0, 1}, "a2platformfr"}, {{-1, 0, -1}, "a2platformbl"}, {{-1, 0, 0}, "a2platformfl"}, {{0, 0, 0}, "a2platformbr"}};
  for (const auto& [facing, name] : cases) {
    bossFight().facing = facing;
    bossFight().quadrant = 9;
    EXPECT_EQ(platformName(), name);
    EXPECT_EQ(bossFight().quadrant, quadrantOf(facing.x, facing.z));
    EXPECT_EQ(findPlatformObject(), world.byName(name));
  }
  // findPlatformObject finds the platform through the robot's s32 Data entry of that name, so
  // erasing the entry leaves none.
  robotData().s32s.erase("a2platformbr");
  EXPECT_EQ(findPlatformObject(), nullptr);
  world.trace.clear();
  platformNow("_shake");
  EXPECT_EQ(world.trace, Trace{}) << "no platform, no animation";
}

// Enabling twice must still leave one of each behaviour, shown by a single update message reaching
// each.
TEST_F(ArenaTest, PlayerControlListsEachBehaviourOnceAndDetachesInputFirst) {
  setPlayerControl(true);
  setPlayerControl(true);
  EXPECT_TRUE(player->hasBehavior("event_p1_animManager"));
  EXPECT_TRUE(player->hasBehavior("event_a2_p1_input"));
  EXPECT_EQ(world.only({"event_"}), Trace{}) << "no attach hook";
  player->handleMessage("update", RawStore(), 0, 0);
  EXPECT_EQ(world.behaviors.at("event_p1_animManager")->messages["update"], 1);
  EXPECT_EQ(world.behaviors.at("event_a2_p1_input")->messages["update"], 1);

  world.trace.clear();
  // Disabling detaches the input behaviour before the animation manager and leaves both behaviour
  // lists empty.
  setPlayerControl(false);
  EXPECT_EQ(world.only({"event_"}),
            (Trace{"event_a2_p1_input:detach player", "event_p1_animManager:detach player"}));
  EXPECT_TRUE(player->behaviors.empty());
  EXPECT_TRUE(player->messageBehaviors.empty());
  world.trace.clear();
  setPlayerControl(false);
  EXPECT_EQ(world.trace, Trace{}) << "nothing to detach";

  // With no player id, enabling attaches nothing.
  world.playerId = -1;
  setPlayerControl(true);  // no player: nothing
  EXPECT_TRUE(player->behaviors.empty());
}

}  // namespace
