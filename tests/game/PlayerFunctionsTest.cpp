// The player character's functions: the base animation, turning and moving,
// the arena's bounds, the vertical scroll and the pick-up billboard.
#include <gtest/gtest.h>

#include "FakeArena.h"
#include "game/PlayerFunctions.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

class PlayerFunctionsTest : public FakeArena {
 protected:
  Data& d() { return playerData(); }
};

TEST_F(PlayerFunctionsTest, AnimationSuffixFromTheInputEntries) {
  struct Case {
    int held;
    bool changed;
    int mov;
    const char* clip;
  };
  const Case cases[] = {
      {0, false, 0, "hero_idle"},         {0, true, 3, "hero_sprint"},       {1, false, 0, "hero_catchstance"},
      {1, true, 0, "hero_runforward"},    {5, true, 1, "hero_runleft"},      {1, true, 2, "hero_runbackward"},
      {1, true, 3, "hero_runright"},      {1, true, 7, "hero"},  // no suffix: the bare character name
      {1, true, -1, "hero"},
  };
  for (const Case& c : cases) {
    d().sets32("input_heldObject", c.held);
    d().setbool("input_changed", c.changed);
    d().sets32("input_mov", c.mov);
    d().settext("anim_base", "_none");
    d().setf32("input_lookAngle", 1.5f);
    world.trace.clear();
    world.traceYaws = true;
    p1AnimManager(*player);
    EXPECT_EQ(world.trace, (Trace{std::string("now player ") + c.clip, "yaw player 1.5"})) << c.clip;
    EXPECT_EQ(d().gettext("anim_base"), std::string(c.clip).substr(4));
  }
  // The same suffix again: queued, not restarted.
  world.trace.clear();
  p1AnimManager(*player);
  EXPECT_EQ(world.only({"now", "then"}), Trace{"then player hero"});
  // A scripted animation has priority: the base is not stored and is queued.
  d().sets32("anim_priority", 1);
  d().setbool("input_changed", false);
  d().sets32("input_heldObject", 0);
  d().settext("anim_base", "_sprint");
  world.trace.clear();
  p1AnimManager(*player);
  p1AnimManager(*player);
  EXPECT_EQ(world.only({"now", "then"}), (Trace{"then player hero_sprint", "then player hero_sprint"}));
  EXPECT_EQ(d().gettext("anim_base"), "_sprint");
}

TEST_F(PlayerFunctionsTest, InputTurnsTowardTheMoveAndMovesAtTheSprintSpeed) {
  // Upward alone is no input.
  d().setvec3("input_dir", {0, 1, 0});
  d().setbool("input_changed", true);
  a2P1Input(*player);
  EXPECT_FALSE(d().getbool("input_changed"));
  EXPECT_EQ(player->position, (Vec3{100, 0, 200}));
  EXPECT_EQ(d().getvec3("input_dir"), (Vec3{0, 1, 0})) << "left as it was";

  // (look angle, direction, turn rate) -> new look angle, not carrying.
  struct Case {
    float look;
    Vec3 dir;
    float rate;
    float expected;
  };
  // A direction whose target yaw is 6.2.
  const Vec3 toward62{std::sin(kTwoPi - 6.2f), 0, -std::cos(kTwoPi - 6.2f)};
  const Case cases[] = {
      {0, {0, 0, -1}, 1, 0},             // ahead: target 0
      {0, {0, 0, 1}, 0.5f, kTwoPi - kPi * 0.5f},  // behind: around <= direct, so around, wrapped
      {0, {-1, 0, 0}, 1, kPi / 2},       // x < 0: acos(-z)
      {1, {0, 0, -1}, 0, 1},             // rate 0: no turning
  };
  for (const Case& c : cases) {
    player->position = {100, 0, 200};
    d().setf32("input_lookAngle", c.look);
    d().setf32("tweak_anim_rot", c.rate);
    d().setvec3("input_dir", c.dir);
    a2P1Input(*player);
    EXPECT_NEAR(d().getf32("input_lookAngle"), c.expected, 1e-6f) << vec(c.dir);
  }
  // c = 0.1 toward a target of 6.2: around (0.183) <= direct (6.1), so the
  // short way down through 0, wrapping to just below 2 pi.
  d().setf32("input_lookAngle", 0.1f);
  d().setf32("tweak_anim_rot", 1);
  d().setvec3("input_dir", toward62);
  a2P1Input(*player);
  const float target = kTwoPi - std::acos(-toward62.z / length(toward62));
  EXPECT_NEAR(target, 6.2f, 1e-5f);
  EXPECT_NEAR(d().getf32("input_lookAngle"), 0.1f - (kTwoPi + 0.1f - target) + kTwoPi, 1e-5f);
  EXPECT_GT(d().getf32("input_lookAngle"), 6.0f);

  // Moving: sprint speed along the normalised direction, y kept; the
  // direction is used up and kept as the previous one.
  player->position = {10, 7, 20};
  d().setf32("p1_sprint_speed", 4);
  d().setf32("p1_carry_speed", 2);
  d().setvec3("input_dir", {3, 5, 4});
  a2P1Input(*player);
  const float l = length(Vec3{3, 5, 4});
  const Vec3 n{3 / l, 5 / l, 4 / l};
  EXPECT_EQ(player->position, (Vec3{10 + 4 * n.x, 7, 20 + 4 * n.z}));
  EXPECT_EQ(d().getvec3("input_dir"), Vec3{});
  EXPECT_EQ(d().getvec3("input_dirPrev"), n);
  EXPECT_EQ(d().getvec3("input_modelFace"), n);
  EXPECT_TRUE(d().getbool("input_changed"));
  const float bl = length(Vec3{-10, 0, -20});
  EXPECT_EQ(d().getvec3("input_p1_boss"), (Vec3{-10 / bl, 0, -20 / bl}));
}

TEST_F(PlayerFunctionsTest, CarryingFacesTheRobotAndMovesAtTheCarrySpeed) {
  // The robot straight ahead in +z: b = (0, 0, 1), target -pi (negated as
  // b.x >= 0), the same direction as pi: a yaw of pi stays.
  robot->position = {100, 0, 500};
  d().sets32("input_heldObject", 1);
  d().setf32("input_lookAngle", kPi);
  d().setf32("tweak_anim_rot", 0.5f);
  d().setf32("p1_sprint_speed", 4);
  d().setf32("p1_carry_speed", 2);
  d().setvec3("input_dir", {1, 0, 0});
  a2P1Input(*player);
  EXPECT_FLOAT_EQ(d().getf32("input_lookAngle"), kPi);
  EXPECT_EQ(d().getvec3("input_modelFace"), (Vec3{0, 0, 1}));
  EXPECT_EQ(player->position, (Vec3{102, 0, 200}));
  // Without a robot the last direction to it stands.
  world.robotId = -1;
  d().setvec3("input_dir", {1, 0, 0});
  a2P1Input(*player);
  EXPECT_EQ(d().getvec3("input_p1_boss"), (Vec3{0, 0, 1}));
}

TEST_F(PlayerFunctionsTest, BoundaryClampsToTheArenaAndOutOfTheBlock) {
  const std::pair<Vec3, Vec3> cases[] = {
      {{0, 3, 0}, {80, 3, 0}},          {{-50, 3, 30}, {-95, 3, 30}},   {{-50, 3, 40}, {-50, 3, 40}},
      {{600, 3, 600}, {490, 3, 450}},   {{-600, 3, -600}, {-490, 3, -505}}, {{-7.5f, 3, 0}, {80, 3, 0}},
      {{-7.6f, 3, 0}, {-95, 3, 0}},     {{80, 3, 0}, {80, 3, 0}},       {{-95, 3, 39}, {-95, 3, 39}},
      {{490, 3, 450}, {490, 3, 450}},   {{0, 3, -600}, {80, 3, -505}},
  };
  for (const auto& [from, to] : cases) {
    player->position = from;
    a2Boundary(*player);
    EXPECT_EQ(player->position, to) << vec(from);
  }
}

TEST_F(PlayerFunctionsTest, VerticalScrollWrapsAbove7900) {
  const std::pair<float, float> cases[] = {{0, 5}, {7890, 7895}, {7895, 7900}, {7896, -8000}, {7900, -8000}};
  for (const auto& [from, to] : cases) {
    player->position = {1, from, 2};
    a2VertScroll(*player);
    EXPECT_EQ(player->position, (Vec3{1, to, 2})) << from;
  }
}

TEST_F(PlayerFunctionsTest, PickupBillboardFollowsTheNearestLiveMineWithABody) {
  Object& other = world.add("other");
  a2PickupIndicator(other);
  EXPECT_EQ(world.only({"billboard"}), Trace{"billboard pickupbb.png 0 50 0"});
  ASSERT_TRUE(world.billboard);
  EXPECT_FALSE(world.billboard->active) << "no mine: stopped";

  // Measured from player 1 at (100, 0, 200), whatever object calls.
  Object& far = world.add("far");
  Object& near = world.add("near");
  Object& bodiless = world.add("bodiless");
  Object& tie = world.add("tie");
  world.bodies[far.id] = {100, 0, 900};
  world.bodies[near.id] = {100, 10, 240};
  world.bodies[tie.id] = {100, -10, 160};  // as near: the first stays
  bossFight().mineList = {far.id, 4242, bodiless.id, near.id, tie.id};
  a2PickupIndicator(other);
  EXPECT_TRUE(world.billboard->active);
  EXPECT_EQ(world.billboard->position, (Vec3{100, 60, 240}));
  EXPECT_EQ(world.only({"billboard"}).size(), 1u) << "spawned once";

  // It follows the mine as it moves.
  world.bodies[near.id] = {300, 10, 240};
  world.bodies[tie.id] = {100, 20, 150};
  a2PickupIndicator(other);
  EXPECT_EQ(world.billboard->position, (Vec3{100, 70, 150}));

  // Carrying: stopped.
  d().sets32("input_heldObject", 1);
  a2PickupIndicator(*player);
  EXPECT_FALSE(world.billboard->active);
  // The list emptied: stopped.
  d().sets32("input_heldObject", 0);
  a2PickupIndicator(*player);
  EXPECT_TRUE(world.billboard->active);
  bossFight().mineList.clear();
  a2PickupIndicator(*player);
  EXPECT_FALSE(world.billboard->active);
}

}  // namespace
