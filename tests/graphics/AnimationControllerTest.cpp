// The animation controller on hand-made skeletons and animations: poses at
// known times (interpolation, the shorter arc, a track that ends early, the
// loop's wrap), the bone hierarchy, the switching operations, blends timed
// on the frame counter, names no animation bears, bone lookup and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Core.h"
#include "graphics/MeshAnimation.h"

using namespace Thornwick;

namespace {

const float kS = std::sqrt(0.5f);  // cos 45 = sin 45

struct Key {
  float time, tx, ty, tz;
  AnimQuat q{0, 0, 0, 1};
};

std::vector<KeyFrame> track(std::initializer_list<Key> keys) {
  std::vector<KeyFrame> out;
  for (const Key& k : keys) {
    KeyFrame f;
    f.time = k.time;
    f.translation[0] = k.tx, f.translation[1] = k.ty, f.translation[2] = k.tz;
    f.rotation[0] = k.q.x, f.rotation[1] = k.q.y, f.rotation[2] = k.q.z, f.rotation[3] = k.q.w;
    out.push_back(f);
  }
  return out;
}

SharedPtr<Animation> animation(const std::string& name, std::vector<std::vector<KeyFrame>> tracks) {
  SharedPtr<Animation> a;
  a.reset(new Animation);
  a->name = name;
  a->tracks = std::move(tracks);
  a->length = a->tracks.back().back().time;
  return a;
}

// A controller as the mesh loader leaves it: bones with these parents and
// names, the animations in order, the last one playing.
struct Rig {
  Rig(std::initializer_list<int32_t> parents, std::vector<SharedPtr<Animation>> list) {
    auto* s = new Skeleton;
    s->bones.resize(parents.size());
    uint32_t i = 0;
    for (int32_t p : parents) {
      s->bones[i].parent = p;
      s->bones[i].ordinal = i;
      s->bones[i].name = "bone" + std::to_string(i);
      ++i;
    }
    c.skeleton.reset(s);
    c.keyIndex.assign(parents.size(), 0);
    c.boneMatrices.assign(parents.size(), Matrix4::identity());
    c.animations = std::move(list);
    c.current = c.animations.back();
  }
  AnimationController c;
};

Matrix4 boneMatrix(float angleZ, float tx, float ty, float tz) {
  Matrix4 m = Matrix4::identity();
  m(0, 0) = std::cos(angleZ), m(0, 1) = std::sin(angleZ);
  m(1, 0) = -std::sin(angleZ), m(1, 1) = std::cos(angleZ);
  m(3, 0) = tx, m(3, 1) = ty, m(3, 2) = tz;
  return m;
}

::testing::AssertionResult sameMatrix(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(actual.m[i] - expected.m[i]) > tolerance) {
      std::string text;
      for (int j = 0; j < 16; ++j) text += std::to_string(actual.m[j]) + (j % 4 == 3 ? " | " : " ");
      return ::testing::AssertionFailure() << "element " << i << " is " << actual.m[i] << ", not "
                                           << expected.m[i] << ": " << text;
    }
  return ::testing::AssertionSuccess();
}

// The controller reads the engine's frame counter for blends.
class AnimationControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { Core::instance().frameNumber = 1000; }
  // One frame: the counter moves on, then the model's update.
  static void frame(AnimationController& c) {
    ++Core::instance().frameNumber;
    c.update();
  }
};

}  // namespace

TEST_F(AnimationControllerTest, PosesBetweenKeysInterpolateTranslationAndRotation) {
  const AnimQuat quarterZ{0, 0, kS, kS};      // 90 degrees about z
  const AnimQuat quarterZFlip{0, 0, -kS, -kS};  // the same rotation, other sign
  const float pi = 3.14159265f;
  struct Case {
    const char* what;
    AnimQuat second;
    float time;
    Matrix4 expected;
  };
  const Case cases[] = {
      {"first key", quarterZ, 0.0f, boneMatrix(0, 0, 0, 0)},
      {"a quarter", quarterZ, 0.5f, boneMatrix(0, 1, 0.5f, 0)},  // rotation checked below at the midpoint
      {"midpoint", quarterZ, 1.0f, boneMatrix(pi / 4, 2, 1, 0)},
      {"midpoint, shorter arc", quarterZFlip, 1.0f, boneMatrix(pi / 4, 2, 1, 0)},
      {"second key", quarterZ, 2.0f, boneMatrix(pi / 2, 4, 2, 0)},
      {"second key, other sign", quarterZFlip, 2.0f, boneMatrix(pi / 2, 4, 2, 0)},
  };
  for (const Case& k : cases) {
    Rig rig({-1}, {animation("a", {track({{0, 0, 0, 0}, {2, 4, 2, 0, k.second}})})});
    rig.c.time = k.time;
    rig.c.computeBoneMatrices();
    Matrix4 expected = k.expected;
    if (k.time == 0.5f) {
      // nlerp at a quarter: normalise(0.75 identity + 0.25 quarterZ).
      const float z = 0.25f * kS, w = 0.75f + 0.25f * kS, n = std::sqrt(z * z + w * w);
      const float angle = 2 * std::atan2(z / n, w / n);
      expected = boneMatrix(angle, 1, 0.5f, 0);
    }
    EXPECT_TRUE(sameMatrix(rig.c.boneMatrices[0], expected)) << k.what;
  }
}

TEST_F(AnimationControllerTest, TheKeySearchMovesForwardAndAShortTrackHoldsItsLastKey) {
  // Bone 0's track ends at 1; bone 1's runs to 2, the animation's length.
  struct Case {
    float time;
    uint32_t key0, key1;
    float x0, x1;
  };
  const Case cases[] = {
      {0.5f, 0, 0, 5, 50}, {1.0f, 0, 0, 10, 100}, {1.5f, 0, 1, 10, 150}, {2.0f, 0, 1, 10, 200},
  };
  Rig rig({-1, -1}, {animation("a", {track({{0, 0, 0, 0}, {1, 10, 0, 0}}),
                                     track({{0, 0, 0, 0}, {1, 100, 0, 0}, {2, 200, 0, 0}})})});
  for (const Case& k : cases) {
    rig.c.time = k.time;
    rig.c.computeBoneMatrices();
    EXPECT_EQ(rig.c.keyIndex[0], k.key0) << k.time;
    EXPECT_EQ(rig.c.keyIndex[1], k.key1) << k.time;
    EXPECT_FLOAT_EQ(rig.c.boneMatrices[0](3, 0), k.x0) << k.time;
    EXPECT_FLOAT_EQ(rig.c.boneMatrices[1](3, 0), k.x1) << k.time;
  }
}

// Keys at one time hold the later key; no pose is ever NaN, through every
// wrap of the loop (keys at 0, 0, 1 once gave NaN after each wrap).
TEST_F(AnimationControllerTest, KeysAtOneTimeHoldTheLaterKey) {
  struct Case {
    float time;
    float x;
  };
  const Case cases[] = {{0.0f, 10}, {0.5f, 15}, {1.0f, 20}, {1.5f, 25}, {2.0f, 30}};
  Rig rig({-1}, {animation("a", {track({{0, 0, 0, 0}, {0, 10, 0, 0}, {1, 20, 0, 0}, {2, 30, 0, 0}, {2, 30, 0, 0}})})});
  for (const Case& k : cases) {
    rig.c.time = k.time;
    rig.c.computeBoneMatrices();
    EXPECT_FLOAT_EQ(rig.c.boneMatrices[0](3, 0), k.x) << k.time;
  }
  for (int f = 0; f < 400; ++f) {
    frame(rig.c);
    rig.c.computeBoneMatrices();
    for (float v : rig.c.boneMatrices[0].m) ASSERT_FALSE(std::isnan(v)) << "frame " << f;
  }
}

TEST_F(AnimationControllerTest, TheClockStepsByASixtiethLessAndWrapsPastTheLength) {
  Rig rig({-1}, {animation("a", {track({{0, 0, 0, 0}, {1, 10, 0, 0}})})});
  AnimationController& c = rig.c;
  // 60 updates: 0.96 of a second on the animation's clock.
  float expected = 0;
  for (int i = 0; i < 60; ++i) {
    frame(c);
    expected += 0.016f;
  }
  EXPECT_FLOAT_EQ(c.time, expected);
  EXPECT_NEAR(c.time, 0.96f, 1e-5f);
  c.computeBoneMatrices();
  EXPECT_NEAR(c.boneMatrices[0](3, 0), 9.6f, 1e-4f);
  // Exactly at the length: no wrap.
  c.time = 1.0f;
  c.speed = 0;
  frame(c);
  EXPECT_EQ(c.time, 1.0f);
  c.computeBoneMatrices();
  EXPECT_FLOAT_EQ(c.boneMatrices[0](3, 0), 10);
  // The next step past it wraps to 0, dropping the overshoot.
  c.speed = 2;
  frame(c);
  EXPECT_EQ(c.time, 0.0f);
  EXPECT_EQ(c.keyIndex[0], 0u);
  c.computeBoneMatrices();
  EXPECT_FLOAT_EQ(c.boneMatrices[0](3, 0), 0);
  // Speed scales the step.
  frame(c);
  EXPECT_FLOAT_EQ(c.time, 2 * 0.016f);
}

TEST_F(AnimationControllerTest, ChildBonesComposeWithTheirParentsMatrix) {
  // Bone 0 turns a quarter about z at (1, 0, 0); bone 1, its child, sits at
  // (2, 0, 0) in bone 0's space; bone 2's parent, bone 3, comes after it.
  const AnimQuat quarterZ{0, 0, kS, kS};
  Rig rig({-1, 0, 3, -1}, {animation("a", {track({{0, 1, 0, 0, quarterZ}}), track({{0, 2, 0, 0}}),
                                           track({{0, 0, 1, 0}}), track({{0, 0, 0, 5}})})});
  AnimationController& c = rig.c;
  c.computeBoneMatrices();
  const float pi = 3.14159265f;
  EXPECT_TRUE(sameMatrix(c.boneMatrices[0], boneMatrix(pi / 2, 1, 0, 0)));
  // Local first, then the parent: (2, 0, 0) turned to (0, 2, 0), plus (1, 0, 0).
  EXPECT_TRUE(sameMatrix(c.boneMatrices[1], boneMatrix(pi / 2, 1, 2, 0)));
  // Bone 2 used bone 3's matrix of the frame before (the identity).
  EXPECT_TRUE(sameMatrix(c.boneMatrices[2], boneMatrix(0, 0, 1, 0)));
  c.computeBoneMatrices();
  EXPECT_TRUE(sameMatrix(c.boneMatrices[2], boneMatrix(0, 0, 1, 5)));
}

TEST_F(AnimationControllerTest, ChangeAnimWaitsForTheLoopsEndAndTheLastRequestWins) {
  Rig rig({-1}, {animation("walk", {track({{0, 1, 0, 0}, {0.1f, 1, 0, 0}})}),
                 animation("run", {track({{0, 2, 0, 0}, {0.1f, 2, 0, 0}})}),
                 animation("idle", {track({{0, 3, 0, 0}, {0.1f, 3, 0, 0}})})});
  AnimationController& c = rig.c;
  SharedPtr<Animation> walk = c.animations[0], run = c.animations[1], idle = c.animations[2];
  frame(c);
  c.changeAnim("walk");
  c.changeAnim("run");
  EXPECT_TRUE(c.changePending);
  EXPECT_TRUE(c.current == idle);
  int frames = 1;
  while (c.current == idle && frames < 100) {
    frame(c);
    ++frames;
  }
  // 0.016 x 7 = 0.112 is the first time past 0.1.
  EXPECT_EQ(frames, 7);
  EXPECT_TRUE(c.current == run);
  EXPECT_FALSE(c.changePending);
  EXPECT_EQ(c.time, 0.0f);
  c.computeBoneMatrices();
  EXPECT_FLOAT_EQ(c.boneMatrices[0](3, 0), 2);
}

TEST_F(AnimationControllerTest, ChangeAnimNowSwitchesAtOnceAndOutlastsAPendingChange) {
  Rig rig({-1}, {animation("walk", {track({{0, 1, 0, 0}, {0.1f, 1, 0, 0}})}),
                 animation("run", {track({{0, 2, 0, 0}, {0.1f, 2, 0, 0}})}),
                 animation("idle", {track({{0, 3, 0, 0}, {0.05f, 3, 0, 0}, {0.1f, 3, 0, 0}})})});
  AnimationController& c = rig.c;
  for (int i = 0; i < 4; ++i) frame(c);
  c.computeBoneMatrices();
  EXPECT_EQ(c.keyIndex[0], 1u);
  c.changeAnim("walk");
  c.changeAnimNow("run");
  EXPECT_TRUE(c.current == c.animations[1]);
  EXPECT_EQ(c.time, 0.0f);
  EXPECT_EQ(c.keyIndex[0], 0u);
  EXPECT_TRUE(c.requested == c.animations[1]);
  for (int i = 0; i < 20; ++i) frame(c);  // a wrap comes after 7
  EXPECT_TRUE(c.current == c.animations[1]);
  c.computeBoneMatrices();
  EXPECT_FLOAT_EQ(c.boneMatrices[0](3, 0), 2);
}

TEST_F(AnimationControllerTest, ABlendWeighsTheTargetsFirstKeyByFramesAndSwitchesAfterItsEnd) {
  // "from" moves x from 0 to 10 over 10 time units; "to" starts at x 100.
  Rig rig({-1}, {animation("to", {track({{0, 100, 0, 0}, {1, 200, 0, 0}})}),
                 animation("from", {track({{0, 0, 0, 0}, {10, 10, 0, 0}})})});
  AnimationController& c = rig.c;
  c.speed = 0;  // the clock stands still, the blend runs on frames
  c.time = 5;
  c.blendToAnim("to", 1.0f);
  EXPECT_EQ(c.blendStartFrame, 1000u);
  struct Step {
    int frames;  // since the call
    float factor;
    float x;
  };
  const Step steps[] = {{15, 0.25f, 5 + 0.25f * 95}, {30, 0.5f, 52.5f}, {45, 0.75f, 5 + 0.75f * 95}, {60, 1, 100}};
  int at = 0;
  for (const Step& s : steps) {
    while (at < s.frames) {
      frame(c);
      ++at;
    }
    EXPECT_TRUE(c.blending) << s.frames;
    EXPECT_FLOAT_EQ(c.blendFactor, s.factor) << s.frames;
    c.computeBoneMatrices();
    EXPECT_NEAR(c.boneMatrices[0](3, 0), s.x, 1e-4f) << s.frames;
  }
  // Past its duration the factor stays at 1 until the update that switches.
  frame(c);
  EXPECT_FALSE(c.blending);
  EXPECT_EQ(c.blendFactor, 0.0f);
  EXPECT_TRUE(c.current == c.animations[0]);
  EXPECT_EQ(c.time, 0.0f);
  c.computeBoneMatrices();
  EXPECT_FLOAT_EQ(c.boneMatrices[0](3, 0), 100);
}

TEST_F(AnimationControllerTest, TheGamesBlendReachesItsTargetAfterElevenFrames) {
  Rig rig({-1}, {animation("to", {track({{0, 100, 0, 0}, {1, 100, 0, 0}})}),
                 animation("from", {track({{0, 0, 0, 0}, {10, 0, 0, 0}})})});
  AnimationController& c = rig.c;
  c.blendToAnim("to", 0.17f);
  for (int i = 1; i <= 10; ++i) {
    frame(c);
    EXPECT_LT(c.blendFactor, 1.0f) << i;
    EXPECT_NEAR(c.blendFactor, 1 - (0.17f - i / 60.0f) / 0.17f, 1e-5f) << i;
  }
  frame(c);
  EXPECT_EQ(c.blendFactor, 1.0f);
  EXPECT_TRUE(c.blending);
  EXPECT_TRUE(c.current == c.animations[1]);
  frame(c);
  EXPECT_FALSE(c.blending);
  EXPECT_TRUE(c.current == c.animations[0]);
}

TEST_F(AnimationControllerTest, ABlendKeepsItsKeyPairAndMovesASingleKeyTowardTheTarget) {
  // Bone 0 has one key; bone 1's pair (0, 1) serves the whole blend even
  // as time passes its second key.
  Rig rig({-1, -1}, {animation("to", {track({{0, 0, 10, 0}}), track({{0, 0, 20, 0}})}),
                     animation("from", {track({{0, 4, 0, 0}}), track({{0, 0, 0, 0}, {0.1f, 1, 0, 0}, {5, 1, 0, 0}})})});
  AnimationController& c = rig.c;
  c.time = 0.05f;
  c.computeBoneMatrices();
  c.blendToAnim("to", 1.0f);
  for (int i = 0; i < 30; ++i) frame(c);  // time 0.05 + 0.48: past key 1 at 0.1
  ASSERT_FLOAT_EQ(c.blendFactor, 0.5f);
  c.computeBoneMatrices();
  EXPECT_EQ(c.keyIndex[1], 0u);
  const float u = c.time / 0.1f;  // not clamped: past 1
  EXPECT_GT(u, 1.0f);
  EXPECT_NEAR(c.boneMatrices[0](3, 0), 2, 1e-5f);
  EXPECT_NEAR(c.boneMatrices[0](3, 1), 5, 1e-5f);
  EXPECT_NEAR(c.boneMatrices[1](3, 0), 0.5f * u, 1e-4f);
  EXPECT_NEAR(c.boneMatrices[1](3, 1), 10, 1e-5f);
}

TEST_F(AnimationControllerTest, ANewBlendRestartsTheClockTowardTheNewTarget) {
  Rig rig({-1}, {animation("a", {track({{0, 10, 0, 0}})}), animation("b", {track({{0, 20, 0, 0}})}),
                 animation("from", {track({{0, 0, 0, 0}, {100, 0, 0, 0}})})});
  AnimationController& c = rig.c;
  c.blendToAnim("a", 1.0f);
  for (int i = 0; i < 30; ++i) frame(c);
  EXPECT_FLOAT_EQ(c.blendFactor, 0.5f);
  c.blendToAnim("b", 1.0f);
  c.update();  // in the same frame
  EXPECT_EQ(c.blendFactor, 0.0f);
  EXPECT_TRUE(c.blendTarget == c.animations[1]);
  for (int i = 0; i < 62; ++i) frame(c);
  EXPECT_TRUE(c.current == c.animations[1]);
}

TEST_F(AnimationControllerTest, NamesNoAnimationBearsChangeNothingOrOnlyTheBlendClock) {
  Rig rig({-1}, {animation("a", {track({{0, 10, 0, 0}})}),
                 animation("from", {track({{0, 0, 0, 0}, {100, 0, 0, 0}})})});
  AnimationController& c = rig.c;
  c.time = 3;
  // Names match exactly: length, bytes and case.
  for (const char* name : {"A", "fro", "from ", "", "nothing"}) {
    c.changeAnim(name);
    c.changeAnimNow(name);
    c.blendToAnim(name, 0.5f);  // no target chosen yet: nothing to blend to
    EXPECT_FALSE(c.changePending) << name;
    EXPECT_FALSE(c.blending) << name;
    EXPECT_FALSE(c.blendTarget) << name;
    EXPECT_TRUE(c.current == c.animations[1]) << name;
    EXPECT_EQ(c.time, 3.0f) << name;
  }
  // With a target from an earlier blend, an unknown name restarts that blend.
  c.blendToAnim("a", 1.0f);
  for (int i = 0; i < 30; ++i) frame(c);
  c.blendToAnim("nothing", 2.0f);
  EXPECT_TRUE(c.blending);
  EXPECT_EQ(c.blendDuration, 2.0f);
  EXPECT_EQ(c.blendStartFrame, Core::instance().frameNumber);
  EXPECT_TRUE(c.blendTarget == c.animations[0]);
}

TEST_F(AnimationControllerTest, ABlendOverNoTimeIsASwitch) {
  for (float seconds : {0.0f, -1.0f, std::nanf("")}) {
    Rig rig({-1}, {animation("a", {track({{0, 10, 0, 0}})}),
                   animation("from", {track({{0, 0, 0, 0}, {100, 0, 0, 0}})})});
    AnimationController& c = rig.c;
    c.time = 3;
    c.blendToAnim("a", seconds);
    EXPECT_TRUE(c.current == c.animations[0]) << seconds;
    EXPECT_FALSE(c.blending) << seconds;
    EXPECT_EQ(c.time, 0.0f) << seconds;
  }
}

TEST_F(AnimationControllerTest, ACopySharesTheDataAndTakesThePoseButNoSwitch) {
  Rig rig({-1, 0}, {animation("a", {track({{0, 1, 0, 0}}), track({{0, 2, 0, 0}})}),
                    animation("b", {track({{0, 0, 0, 0}, {1, 1, 0, 0}}), track({{0, 0, 0, 0}, {1, 1, 0, 0}})})});
  AnimationController& c = rig.c;
  c.speed = 2;
  for (int i = 0; i < 10; ++i) frame(c);
  c.computeBoneMatrices();
  c.changeAnim("a");
  c.blendToAnim("a", 1);
  AnimationController copy(c);
  EXPECT_EQ(c.skeleton.useCount(), 2);
  EXPECT_EQ(c.animations[0].useCount(), 4);  // list, list, c's request and blend target
  EXPECT_TRUE(copy.current == c.current);
  EXPECT_EQ(copy.time, c.time);
  EXPECT_EQ(copy.speed, 2.0f);
  EXPECT_EQ(copy.keyIndex, c.keyIndex);
  EXPECT_TRUE(sameMatrix(copy.boneMatrices[1], c.boneMatrices[1], 0));
  EXPECT_FALSE(copy.requested);
  EXPECT_FALSE(copy.changePending);
  EXPECT_FALSE(copy.blending);
}

TEST_F(AnimationControllerTest, BonesAreFoundByTheirExactName) {
  Skeleton s;
  s.bones.resize(3);
  s.bones[0].name = "Bone_Hand";
  s.bones[1].name = "Bone_Finger";
  s.bones[2].name = "Bone_Finger";
  EXPECT_EQ(s.findBone("Bone_Finger"), &s.bones[1]);
  EXPECT_EQ(s.findBone("Bone_Hand"), &s.bones[0]);
  EXPECT_EQ(s.findBone("bone_hand"), nullptr);
  EXPECT_EQ(s.findBone("Bone_Han"), nullptr);
  EXPECT_EQ(s.findBone(""), nullptr);
}

TEST_F(AnimationControllerTest, AnEmptyControllerIsLeftAlone) {
  AnimationController c;
  c.update();
  c.computeBoneMatrices();
  c.changeAnim("x");
  c.changeAnimNow("x");
  c.blendToAnim("x", 1);
  EXPECT_FALSE(c.blending);
  EXPECT_TRUE(c.boneMatrices.empty());
}
