// The game's models. Units are the fight's: the arena floor (the tops of the
// four platforms) lies at y 0 between x -490 and 490 and z -505 and 450, the
// player stands about 65 tall, and the robot reaches 600 from its shoulders.
//
// The arena's pieces (floor and quarry, walls, pedestal, the four platforms)
// are modelled where they stand, to be placed at the origin; everything else
// is modelled about its own origin, to be placed where the fight puts it:
//
//   robot     origin at the bottom of its waist, to stand on the gearbox: the
//             pair stands on the pedestal's top (y 40), the gearbox's origin
//             at the same point, both turned together by the fight
//   miner     the player, feet at its origin
//   launcher  origin on the ground; the mouth 70 above and 45 in front (-z)
//   siren     origin at the lamp's foot, to sit on the pillars of the walls
//   mine      centred, 14 across its body
//   goddlaser a column of light standing from its origin, 600 tall
//   laser     a beam from its origin to 1 along -z: the fight's direction
//             vector (not normalised) stretches it to any length
//
// Every model faces -z, with +y up and its right at +x.
#include "tools/content/Models.h"

#include <algorithm>
#include <cmath>

#include "tools/content/Model.h"

namespace content {

namespace {

Frame at(float x, float y, float z, Quat r = {0, 0, 0, 1}) { return {{x, y, z}, r}; }
// A frame whose y axis points along -z (limbs modelled along the rest arm).
Frame alongZ(float x, float y, float z) { return {{x, y, z}, euler(-90, 0, 0)}; }

// ---------------------------------------------------------------- the robot
// Atlas cells of robot_d.png (4 across, 2 down).
enum RobotCell { kPlate = 0, kStripes = 1, kJoint = 2, kSteel = 3, kVisor = 4, kVent = 5, kEmblem = 6, kWorn = 7 };

ModelAsset robot() {
  ModelBuilder m("robot", 4, 2);
  const int root = m.bone("Bone_Root", -1, {0, 60, 0});
  const int spine = m.bone("Bone_Spine", root, {0, 120, 0});
  const int chest = m.bone("Bone_Chest", spine, {0, 200, 0});
  const int head = m.bone("Bone_Head", chest, {0, 370, -20});
  int shoulder[2], elbow[2], hand[2];
  const char* side[2] = {"L", "R"};
  for (int s = 0; s < 2; ++s) {
    const float x = s == 0 ? -215.0f : 215.0f;
    const std::string n = side[s];
    shoulder[s] = m.bone("Bone_Shoulder_" + n, chest, {x, 330, 0});
    elbow[s] = m.bone("Bone_Elbow_" + n, shoulder[s], {x, 330, -240});
    hand[s] = m.bone("Bone_Hand_" + n, elbow[s], {x, 330, -470});
  }
  // The left hand's fingers end in the tips the fight throws sparks from.
  struct Finger {
    const char* name;
    float x, length;
  };
  const Finger fingers[3] = {{"Pointer", -180, 64}, {"Mid", -215, 70}, {"Pinky", -250, 58}};
  int fingerBones[3];
  for (int f = 0; f < 3; ++f) {
    const std::string n = fingers[f].name;
    fingerBones[f] = m.bone("Bone_Finger_" + n + "_L", hand[0], {fingers[f].x, 330, -540});
    m.bone("Bone_Finger_" + n + "Tip_L", fingerBones[f], {fingers[f].x, 330, -540 - fingers[f].length});
  }
  const int thumb = m.bone("Bone_Thumb_L", hand[0], {-160, 330, -500});
  const int fingersR = m.bone("Bone_Fingers_R", hand[1], {215, 330, -540});

  // Body: waist, belly, a broad chest with its plate and vents, the head
  // with its visor, jaw and antenna.
  m.cylinder(at(0, 85, 0), 86, 50, 14, {kJoint}, root);
  m.taper(at(0, 145, 0), {150, 130}, {230, 160}, 90, {kPlate}, spine);
  m.taper(at(0, 280, 0), {250, 170}, {400, 200}, 190, {kPlate}, chest);
  m.box(at(0, 282, -97), {190, 110, 10}, {kEmblem}, chest);
  for (float x : {-150.0f, 150.0f}) m.box(at(x, 260, 70), {60, 90, 70}, {kVent}, chest);
  m.box(at(0, 300, 100), {160, 120, 20}, {kVent}, chest);
  m.cylinder(at(0, 380, -16), 34, 30, 10, {kJoint}, chest);
  m.box(at(0, 430, -30), {150, 104, 130}, {kPlate}, head);
  m.box(at(0, 440, -96), {132, 24, 6}, {kVisor}, head);
  m.box(at(0, 378, -62), {112, 24, 78}, {kJoint}, head);
  for (float x : {-80.0f, 80.0f}) m.box(at(x, 430, -30), {14, 60, 90}, {kStripes}, head);
  m.cylinder(at(45, 505, -10), 5, 56, 6, {kSteel}, head);
  m.sphere(at(45, 536, -10), 10, 4, 6, {kVisor}, head);

  // Arms, modelled pointing forward (-z) from the shoulders.
  for (int s = 0; s < 2; ++s) {
    const float x = s == 0 ? -215.0f : 215.0f, out = s == 0 ? -1.0f : 1.0f;
    m.box(at(x + out * 12, 352, 0), {130, 96, 140}, {kStripes}, shoulder[s]);
    m.taper(alongZ(x, 330, -130), {100, 100}, {84, 84}, 230, {kPlate}, shoulder[s]);
    m.cylinder(alongZ(x + out * 54, 330, -130), 11, 210, 6, {kSteel}, shoulder[s]);
    m.sphere(at(x, 330, -240), 54, 5, 8, {kJoint}, elbow[s]);
    m.taper(alongZ(x, 330, -360), {90, 90}, {116, 116}, 220, {kWorn}, elbow[s]);
    m.box(at(x, 330, -505), {124, 60, 84}, {kJoint}, hand[s]);
  }
  for (int f = 0; f < 3; ++f) {
    const float length = fingers[f].length;
    m.box(at(fingers[f].x, 330, -540 - length / 2), {28, 28, length}, {kSteel}, fingerBones[f]);
  }
  m.box(at(-150, 330, -512), {40, 26, 30}, {kSteel}, thumb);
  m.box(at(215, 330, -572), {118, 40, 64}, {kSteel}, fingersR);

  // Poses, as turns from the rest (arms straight ahead). Pitch below 0
  // lowers a limb or leans the body forward; a finger's curls down.
  using K = ModelBuilder::Key;
  auto arms = [&](std::vector<K> shoulderKeys, std::vector<K> elbowKeys, std::vector<K> handKeys, bool mirror = true) {
    m.turn("Bone_Shoulder_L", shoulderKeys);
    m.turn("Bone_Elbow_L", elbowKeys);
    m.turn("Bone_Hand_L", handKeys);
    if (mirror) {
      for (auto* keys : {&shoulderKeys, &elbowKeys, &handKeys})
        for (K& k : *keys) k.angles = {k.angles[0], -k.angles[1], -k.angles[2]};
      m.turn("Bone_Shoulder_R", shoulderKeys);
      m.turn("Bone_Elbow_R", elbowKeys);
      m.turn("Bone_Hand_R", handKeys);
    }
  };
  auto fists = [&](std::vector<K> keys) {
    for (const char* f : {"Bone_Finger_Pointer_L", "Bone_Finger_Mid_L", "Bone_Finger_Pinky_L", "Bone_Fingers_R"})
      m.turn(f, keys);
  };
  const Vec3 guardShoulder{-60, 14, 0}, guardElbow{50, 0, 0}, guardHand{-10, 0, 0};
  const Vec3 slumpShoulder{-55, 5, 0}, slumpElbow{-15, 0, 0};

  m.clip("idle", 2.4f);
  arms({{0, guardShoulder}, {1.2f, {-63, 14, 0}}, {2.4f, guardShoulder}}, {{0, guardElbow}, {1.2f, {56, 0, 0}}, {2.4f, guardElbow}},
       {{0, guardHand}, {2.4f, guardHand}});
  m.turn("Bone_Chest", {{0, {0, 0, 0}}, {1.2f, {3, 0, 0}}, {2.4f, {0, 0, 0}}});
  m.turn("Bone_Head", {{0, {0, -6, 0}}, {1.2f, {0, 6, 0}}, {2.4f, {0, -6, 0}}});
  m.move("Bone_Root", {{0, {0, 0, 0}}, {1.2f, {0, 4, 0}}, {2.4f, {0, 0, 0}}});
  fists({{0, {-20, 0, 0}}, {1.2f, {-30, 0, 0}}, {2.4f, {-20, 0, 0}}});

  // The left hand drags its fingers along the floor, side to side.
  m.clip("sweep", 4.0f);
  m.turn("Bone_Chest", {{0, {0, 50, 0}}, {2.0f, {0, -50, 0}}, {4.0f, {0, 50, 0}}});
  m.turn("Bone_Spine", {{0, {-6, 0, 0}}, {4.0f, {-6, 0, 0}}});
  m.turn("Bone_Shoulder_L", {{0, {-36, 8, 0}}, {1.0f, {-38, 0, 0}}, {2.0f, {-36, -8, 0}}, {3.0f, {-38, 0, 0}}, {4.0f, {-36, 8, 0}}});
  m.turn("Bone_Elbow_L", {{0, {4, 0, 0}}, {4.0f, {4, 0, 0}}});
  m.turn("Bone_Hand_L", {{0, {-8, 0, 0}}, {4.0f, {-8, 0, 0}}});
  m.turn("Bone_Shoulder_R", {{0, {-20, -30, 0}}, {4.0f, {-20, -30, 0}}});
  m.turn("Bone_Elbow_R", {{0, {70, 0, 0}}, {4.0f, {70, 0, 0}}});
  m.turn("Bone_Head", {{0, {-12, 30, 0}}, {2.0f, {-12, -30, 0}}, {4.0f, {-12, 30, 0}}});

  // Both fists go up, then come down on the floor 500 ahead at 1.2 s (the
  // fight's impact comes 1.3 s after the attack starts, on a clock that runs
  // at 0.96) and rise back to the guard.
  auto pound = [&](const char* name, float lean, float reach, float down) {
    m.clip(name, 2.2f);
    arms({{0, guardShoulder}, {0.6f, {70, 10, 0}}, {0.95f, {75, 6, 0}}, {1.2f, {down, 4, 0}}, {1.5f, {down + 2, 4, 0}},
          {2.2f, guardShoulder}},
         {{0, guardElbow}, {0.6f, {35, 0, 0}}, {0.95f, {40, 0, 0}}, {1.2f, {0, 0, 0}}, {1.5f, {4, 0, 0}}, {2.2f, guardElbow}},
         {{0, guardHand}, {1.2f, {-6, 0, 0}}, {2.2f, guardHand}});
    m.turn("Bone_Chest", {{0, {0, 0, 0}}, {0.6f, {12, 0, 0}}, {0.95f, {14, 0, 0}}, {1.2f, {-lean, 0, 0}}, {1.5f, {-lean, 0, 0}}, {2.2f, {0, 0, 0}}});
    m.turn("Bone_Head", {{0, {0, 0, 0}}, {0.6f, {-10, 0, 0}}, {1.2f, {10, 0, 0}}, {2.2f, {0, 0, 0}}});
    m.move("Bone_Root", {{0, {0, 0, 0}}, {0.6f, {0, 10, 20}}, {1.2f, {0, -10, -reach}}, {1.5f, {0, -10, -reach}}, {2.2f, {0, 0, 0}}});
    fists({{0, {-20, 0, 0}}, {0.6f, {-90, 0, 0}}, {2.2f, {-20, 0, 0}}});
  };
  pound("pound", 10, 0, -24);
  pound("poundfar", 22, 70, -12);

  m.clip("powerdown", 1.5f);
  arms({{0, guardShoulder}, {1.5f, slumpShoulder}}, {{0, guardElbow}, {1.5f, slumpElbow}}, {{0, guardHand}, {1.5f, {-20, 0, 0}}});
  m.turn("Bone_Chest", {{0, {0, 0, 0}}, {0.4f, {4, 0, 0}}, {1.5f, {-20, 0, 0}}});
  m.turn("Bone_Head", {{0, {0, 0, 0}}, {1.5f, {-35, 0, 0}}});
  m.move("Bone_Root", {{0, {0, 0, 0}}, {1.5f, {0, -16, 0}}});
  fists({{0, {-20, 0, 0}}, {1.5f, {-5, 0, 0}}});

  m.clip("off", 2.0f);
  arms({{0, slumpShoulder}, {2.0f, slumpShoulder}}, {{0, slumpElbow}, {2.0f, slumpElbow}}, {{0, {-20, 0, 0}}, {2.0f, {-20, 0, 0}}});
  m.turn("Bone_Chest", {{0, {-20, 0, 0}}, {2.0f, {-20, 0, 0}}});
  m.turn("Bone_Head", {{0, {-35, 0, 0}}, {1.0f, {-37, 0, 0}}, {2.0f, {-35, 0, 0}}});
  m.move("Bone_Root", {{0, {0, -16, 0}}, {2.0f, {0, -16, 0}}});
  fists({{0, {-5, 0, 0}}, {2.0f, {-5, 0, 0}}});

  m.clip("powerup", 1.5f);
  arms({{0, slumpShoulder}, {0.5f, {-40, 20, 0}}, {1.5f, guardShoulder}}, {{0, slumpElbow}, {0.5f, {20, 0, 0}}, {1.5f, guardElbow}},
       {{0, {-20, 0, 0}}, {1.5f, guardHand}});
  m.turn("Bone_Chest", {{0, {-20, 0, 0}}, {0.5f, {10, 0, 0}}, {1.5f, {0, 0, 0}}});
  m.turn("Bone_Head", {{0, {-35, 0, 0}}, {0.5f, {15, 0, 0}}, {1.5f, {0, 0, 0}}});
  m.move("Bone_Root", {{0, {0, -16, 0}}, {0.5f, {0, 6, 0}}, {1.5f, {0, 0, 0}}});
  fists({{0, {-5, 0, 0}}, {1.5f, {-20, 0, 0}}});

  m.clip("ouchsm", 0.5f);
  arms({{0, guardShoulder}, {0.12f, {-10, 20, 0}}, {0.5f, guardShoulder}}, {{0, guardElbow}, {0.12f, {70, 0, 0}}, {0.5f, guardElbow}},
       {{0, guardHand}, {0.5f, guardHand}});
  m.turn("Bone_Chest", {{0, {0, 0, 0}}, {0.12f, {12, 0, 0}}, {0.5f, {0, 0, 0}}});
  m.turn("Bone_Head", {{0, {0, 0, 0}}, {0.12f, {16, 8, 0}}, {0.5f, {0, 0, 0}}});

  m.clip("ouchlg", 1.2f);
  arms({{0, guardShoulder}, {0.3f, {40, 40, 0}}, {0.7f, {20, 30, 0}}, {1.2f, guardShoulder}},
       {{0, guardElbow}, {0.3f, {20, 0, 0}}, {1.2f, guardElbow}}, {{0, guardHand}, {0.3f, {30, 0, 0}}, {1.2f, guardHand}});
  m.turn("Bone_Chest", {{0, {0, 0, 0}}, {0.3f, {28, 0, 6}}, {0.7f, {18, 0, 3}}, {1.2f, {0, 0, 0}}});
  m.turn("Bone_Spine", {{0, {0, 0, 0}}, {0.3f, {10, 0, 0}}, {1.2f, {0, 0, 0}}});
  m.turn("Bone_Head", {{0, {0, 0, 0}}, {0.3f, {25, -10, 0}}, {1.2f, {0, 0, 0}}});
  m.move("Bone_Root", {{0, {0, 0, 0}}, {0.3f, {0, 8, 30}}, {1.2f, {0, 0, 0}}});
  fists({{0, {-20, 0, 0}}, {0.3f, {10, 0, 0}}, {1.2f, {-20, 0, 0}}});

  // Two-handed blows on a platform, over and over.
  m.clip("smash", 1.2f);
  arms({{0, {60, 8, 0}}, {0.45f, {-30, 6, 0}}, {0.7f, {-28, 6, 0}}, {1.2f, {60, 8, 0}}},
       {{0, {35, 0, 0}}, {0.45f, {0, 0, 0}}, {0.7f, {4, 0, 0}}, {1.2f, {35, 0, 0}}}, {{0, guardHand}, {1.2f, guardHand}});
  m.turn("Bone_Chest", {{0, {12, 0, 0}}, {0.45f, {-12, 0, 0}}, {0.7f, {-12, 0, 0}}, {1.2f, {12, 0, 0}}});
  fists({{0, {-90, 0, 0}}, {1.2f, {-90, 0, 0}}});

  // Closed fists hammering one after the other.
  m.clip("smashclosed", 0.8f);
  m.turn("Bone_Shoulder_L", {{0, {50, 10, 0}}, {0.2f, {-30, 6, 0}}, {0.4f, {20, 10, 0}}, {0.6f, {40, 10, 0}}, {0.8f, {50, 10, 0}}});
  m.turn("Bone_Shoulder_R", {{0, {-10, -6, 0}}, {0.2f, {20, -10, 0}}, {0.4f, {50, -10, 0}}, {0.6f, {-30, -6, 0}}, {0.8f, {-10, -6, 0}}});
  m.turn("Bone_Elbow_L", {{0, {40, 0, 0}}, {0.2f, {0, 0, 0}}, {0.6f, {40, 0, 0}}, {0.8f, {40, 0, 0}}});
  m.turn("Bone_Elbow_R", {{0, {10, 0, 0}}, {0.4f, {40, 0, 0}}, {0.6f, {0, 0, 0}}, {0.8f, {10, 0, 0}}});
  m.turn("Bone_Chest", {{0, {-8, 8, 0}}, {0.2f, {-12, 10, 0}}, {0.4f, {-8, -8, 0}}, {0.6f, {-12, -10, 0}}, {0.8f, {-8, 8, 0}}});
  fists({{0, {-90, 0, 0}}, {0.8f, {-90, 0, 0}}});

  // It topples forward onto its arms; then it is stuck there, tugging.
  const Vec3 fallenChest{-55, 0, 0}, fallenSpine{-25, 0, 0}, fallenShoulder{-10, 4, 0};
  const Vec3 fallenRoot{0, -45, -90};
  m.clip("fall", 1.5f);
  arms({{0, guardShoulder}, {0.5f, {30, 20, 0}}, {1.1f, fallenShoulder}, {1.5f, fallenShoulder}},
       {{0, guardElbow}, {0.5f, {20, 0, 0}}, {1.1f, {0, 0, 0}}, {1.5f, {0, 0, 0}}}, {{0, guardHand}, {1.5f, {-10, 0, 0}}});
  m.turn("Bone_Chest", {{0, {0, 0, 0}}, {0.5f, {-20, 0, 10}}, {1.1f, fallenChest}, {1.3f, {-50, 0, 0}}, {1.5f, fallenChest}});
  m.turn("Bone_Spine", {{0, {0, 0, 0}}, {1.1f, fallenSpine}, {1.5f, fallenSpine}});
  m.turn("Bone_Head", {{0, {0, 0, 0}}, {1.1f, {30, 0, 0}}, {1.5f, {30, 0, 0}}});
  m.move("Bone_Root", {{0, {0, 0, 0}}, {0.5f, {0, -10, -20}}, {1.1f, fallenRoot}, {1.5f, fallenRoot}});
  fists({{0, {-20, 0, 0}}, {1.1f, {-90, 0, 0}}, {1.5f, {-90, 0, 0}}});

  m.clip("stuck", 2.0f);
  arms({{0, fallenShoulder}, {0.5f, {-4, 4, 0}}, {1.0f, fallenShoulder}, {1.5f, {-4, 4, 0}}, {2.0f, fallenShoulder}},
       {{0, {0, 0, 0}}, {0.5f, {12, 0, 0}}, {1.0f, {0, 0, 0}}, {1.5f, {12, 0, 0}}, {2.0f, {0, 0, 0}}}, {{0, {-10, 0, 0}}, {2.0f, {-10, 0, 0}}});
  m.turn("Bone_Chest", {{0, fallenChest}, {0.5f, {-50, 4, 0}}, {1.0f, fallenChest}, {1.5f, {-50, -4, 0}}, {2.0f, fallenChest}});
  m.turn("Bone_Spine", {{0, fallenSpine}, {2.0f, fallenSpine}});
  m.turn("Bone_Head", {{0, {30, 0, 0}}, {0.5f, {36, 10, 0}}, {1.5f, {36, -10, 0}}, {2.0f, {30, 0, 0}}});
  m.move("Bone_Root", {{0, fallenRoot}, {0.5f, {0, -40, -90}}, {1.0f, fallenRoot}, {1.5f, {0, -40, -90}}, {2.0f, fallenRoot}});
  fists({{0, {-90, 0, 0}}, {2.0f, {-90, 0, 0}}});

  // The laser: it rears up and spreads its arms, then aims and fires.
  const Vec3 spreadShoulder{10, 65, 0};
  m.clip("goddtell", 1.0f);
  arms({{0, guardShoulder}, {1.0f, spreadShoulder}}, {{0, guardElbow}, {1.0f, {20, 0, 0}}}, {{0, guardHand}, {1.0f, {0, 0, 0}}});
  m.turn("Bone_Chest", {{0, {0, 0, 0}}, {1.0f, {15, 0, 0}}});
  m.turn("Bone_Head", {{0, {0, 0, 0}}, {1.0f, {25, 0, 0}}});
  m.move("Bone_Root", {{0, {0, 0, 0}}, {1.0f, {0, 12, 10}}});
  fists({{0, {-20, 0, 0}}, {1.0f, {0, 0, 0}}});

  m.clip("godd", 0.8f);
  arms({{0, spreadShoulder}, {0.4f, {12, 63, 0}}, {0.8f, spreadShoulder}}, {{0, {20, 0, 0}}, {0.8f, {20, 0, 0}}},
       {{0, {0, 0, 0}}, {0.8f, {0, 0, 0}}});
  m.turn("Bone_Chest", {{0, {-4, 0, 0}}, {0.2f, {-5, 1, 0}}, {0.4f, {-4, 0, 1}}, {0.6f, {-5, -1, 0}}, {0.8f, {-4, 0, 0}}});
  m.turn("Bone_Head", {{0, {-12, 0, 0}}, {0.2f, {-11, 1, 0}}, {0.4f, {-12, 0, 0}}, {0.6f, {-11, -1, 0}}, {0.8f, {-12, 0, 0}}});
  m.move("Bone_Root", {{0, {0, 12, 10}}, {0.8f, {0, 12, 10}}});
  fists({{0, {0, 0, 0}}, {0.8f, {0, 0, 0}}});

  // The player fell: arms up in triumph, bouncing.
  m.clip("winfall", 1.6f);
  arms({{0, {80, 25, 0}}, {0.8f, {88, 30, 0}}, {1.6f, {80, 25, 0}}}, {{0, {30, 0, 0}}, {0.8f, {10, 0, 0}}, {1.6f, {30, 0, 0}}},
       {{0, {0, 0, 0}}, {1.6f, {0, 0, 0}}});
  m.turn("Bone_Chest", {{0, {8, 0, 0}}, {0.8f, {12, 0, 0}}, {1.6f, {8, 0, 0}}});
  m.turn("Bone_Head", {{0, {20, 0, 0}}, {0.4f, {25, 10, 0}}, {1.2f, {25, -10, 0}}, {1.6f, {20, 0, 0}}});
  m.move("Bone_Root", {{0, {0, 0, 0}}, {0.4f, {0, 12, 0}}, {0.8f, {0, 0, 0}}, {1.2f, {0, 12, 0}}, {1.6f, {0, 0, 0}}});
  fists({{0, {-90, 0, 0}}, {1.6f, {-90, 0, 0}}});

  return {"robot", m.document(), true};
}

// ---------------------------------------------------------------- the player
enum MinerCell { kOveralls = 0, kShirt = 1, kSkin = 2, kHelmet = 3, kLamp = 4, kBoots = 5, kGloves = 6, kFace = 7 };

ModelAsset miner() {
  ModelBuilder m("miner", 4, 2);
  const int hips = m.bone("Bone_Hips", -1, {0, 32, 0});
  const int spine = m.bone("Bone_Spine", hips, {0, 40, 0});
  const int head = m.bone("Bone_Head", spine, {0, 53, 0});
  int upperArm[2], lowerArm[2], upperLeg[2], lowerLeg[2];
  const char* side[2] = {"L", "R"};
  for (int s = 0; s < 2; ++s) {
    const float x = s == 0 ? -9.5f : 9.5f, leg = s == 0 ? -4.5f : 4.5f;
    const std::string n = side[s];
    upperArm[s] = m.bone("Bone_UpperArm_" + n, spine, {x, 50, 0});
    lowerArm[s] = m.bone("Bone_LowerArm_" + n, upperArm[s], {x, 39, 0});
    upperLeg[s] = m.bone("Bone_UpperLeg_" + n, hips, {leg, 31, 0});
    lowerLeg[s] = m.bone("Bone_LowerLeg_" + n, upperLeg[s], {leg, 17, 0});
  }
  m.box(at(0, 31, 0), {16, 7, 9}, {kOveralls}, hips);
  m.taper(at(0, 42, 0), {15, 9}, {19, 10}, 15, {kOveralls}, spine);
  m.box(at(0, 48.5f, 0), {17, 3, 9.4f}, {kShirt}, spine);
  m.box(at(0, 58, 0), {10, 11, 10}, {kSkin}, head);
  m.box(at(0, 57.5f, -5.1f), {8.4f, 7, 0.4f}, {kFace}, head);
  m.box(at(0, 62.2f, 0), {14, 1.2f, 14}, {kHelmet}, head);
  m.taper(at(0, 65.2f, 0), {11.5f, 11.5f}, {9, 9}, 5, {kHelmet}, head);
  m.box(at(0, 64.5f, -6.3f), {3.4f, 3.2f, 2}, {kLamp}, head);
  for (int s = 0; s < 2; ++s) {
    const float x = s == 0 ? -9.5f : 9.5f, leg = s == 0 ? -4.5f : 4.5f;
    m.box(at(x, 44.5f, 0), {4.6f, 11, 4.6f}, {kShirt}, upperArm[s]);
    m.box(at(x, 34.5f, 0), {4, 9, 4}, {kSkin}, lowerArm[s]);
    m.box(at(x, 28.5f, 0), {4.8f, 3.6f, 4.8f}, {kGloves}, lowerArm[s]);
    m.box(at(leg, 24, 0), {6.2f, 14, 6.2f}, {kOveralls}, upperLeg[s]);
    m.box(at(leg, 10.5f, 0), {5.6f, 13, 5.6f}, {kOveralls}, lowerLeg[s]);
    m.box(at(leg, 2, -1.5f), {6.4f, 4, 9.5f}, {kBoots}, lowerLeg[s]);
  }

  // A run cycle of `length`: the legs swing `stride` degrees (below 0 for
  // running backwards) and `roll` sideways (strafing).
  auto legs = [&](float length, float stride, float roll) {
    const float h = length / 2, q = length / 4;
    m.turn("Bone_UpperLeg_L", {{0, {stride, 0, roll}}, {h, {-stride, 0, -roll}}, {length, {stride, 0, roll}}});
    m.turn("Bone_UpperLeg_R", {{0, {-stride, 0, roll}}, {h, {stride, 0, -roll}}, {length, {-stride, 0, roll}}});
    m.turn("Bone_LowerLeg_L", {{0, {-10, 0, 0}}, {q, {-15, 0, 0}}, {h, {-55, 0, 0}}, {h + q, {-30, 0, 0}}, {length, {-10, 0, 0}}});
    m.turn("Bone_LowerLeg_R", {{0, {-55, 0, 0}}, {q, {-30, 0, 0}}, {h, {-10, 0, 0}}, {h + q, {-15, 0, 0}}, {length, {-55, 0, 0}}});
    m.move("Bone_Hips", {{0, {0, 0, 0}}, {q, {0, 1.5f, 0}}, {h, {0, 0, 0}}, {h + q, {0, 1.5f, 0}}, {length, {0, 0, 0}}});
  };
  // Arms up, holding a mine over the head.
  auto carry = [&](float length) {
    for (const char* b : {"Bone_UpperArm_L", "Bone_UpperArm_R"}) m.turn(b, {{0, {165, 0, 0}}, {length, {165, 0, 0}}});
    for (const char* b : {"Bone_LowerArm_L", "Bone_LowerArm_R"}) m.turn(b, {{0, {15, 0, 0}}, {length, {15, 0, 0}}});
  };

  m.clip("idle", 2.0f);
  m.turn("Bone_Spine", {{0, {0, 0, 0}}, {1.0f, {2, 0, 0}}, {2.0f, {0, 0, 0}}});
  m.turn("Bone_Head", {{0, {0, -5, 0}}, {1.0f, {0, 5, 0}}, {2.0f, {0, -5, 0}}});
  m.turn("Bone_UpperArm_L", {{0, {0, 0, -4}}, {1.0f, {0, 0, -7}}, {2.0f, {0, 0, -4}}});
  m.turn("Bone_UpperArm_R", {{0, {0, 0, 4}}, {1.0f, {0, 0, 7}}, {2.0f, {0, 0, 4}}});

  m.clip("sprint", 0.6f);
  legs(0.6f, 40, 0);
  m.turn("Bone_Spine", {{0, {-10, 0, 0}}, {0.6f, {-10, 0, 0}}});
  m.turn("Bone_UpperArm_L", {{0, {-35, 0, -5}}, {0.3f, {35, 0, -5}}, {0.6f, {-35, 0, -5}}});
  m.turn("Bone_UpperArm_R", {{0, {35, 0, 5}}, {0.3f, {-35, 0, 5}}, {0.6f, {35, 0, 5}}});
  for (const char* b : {"Bone_LowerArm_L", "Bone_LowerArm_R"}) m.turn(b, {{0, {70, 0, 0}}, {0.6f, {70, 0, 0}}});

  m.clip("runforward", 0.7f);
  legs(0.7f, 30, 0);
  carry(0.7f);
  m.clip("runbackward", 0.7f);
  legs(0.7f, -25, 0);
  carry(0.7f);
  m.turn("Bone_Spine", {{0, {6, 0, 0}}, {0.7f, {6, 0, 0}}});
  m.clip("runleft", 0.7f);
  legs(0.7f, 8, -22);
  carry(0.7f);
  m.turn("Bone_Spine", {{0, {0, 0, 5}}, {0.7f, {0, 0, 5}}});
  m.clip("runright", 0.7f);
  legs(0.7f, 8, 22);
  carry(0.7f);
  m.turn("Bone_Spine", {{0, {0, 0, -5}}, {0.7f, {0, 0, -5}}});

  m.clip("catchstance", 1.0f);
  carry(1.0f);
  for (const char* b : {"Bone_UpperLeg_L", "Bone_UpperLeg_R"}) m.turn(b, {{0, {12, 0, 0}}, {1.0f, {12, 0, 0}}});
  for (const char* b : {"Bone_LowerLeg_L", "Bone_LowerLeg_R"}) m.turn(b, {{0, {-24, 0, 0}}, {1.0f, {-24, 0, 0}}});
  m.move("Bone_Hips", {{0, {0, -1.5f, 0}}, {0.5f, {0, -2.5f, 0}}, {1.0f, {0, -1.5f, 0}}});

  // Knees give, then the body drops onto its back.
  m.clip("death", 1.6f);
  m.move("Bone_Hips", {{0, {0, 0, 0}}, {0.4f, {0, -8, 0}}, {1.0f, {0, -26, 8}}, {1.6f, {0, -27, 8}}});
  m.turn("Bone_Hips", {{0, {0, 0, 0}}, {0.4f, {10, 0, 0}}, {1.0f, {82, 0, 0}}, {1.6f, {85, 0, 0}}});
  // The legs bend as the knees give, then lie on in line with the body.
  for (const char* b : {"Bone_UpperLeg_L", "Bone_UpperLeg_R"})
    m.turn(b, {{0, {0, 0, 0}}, {0.4f, {40, 0, 0}}, {1.0f, {6, 0, 0}}, {1.6f, {0, 0, 0}}});
  for (const char* b : {"Bone_LowerLeg_L", "Bone_LowerLeg_R"}) m.turn(b, {{0, {0, 0, 0}}, {0.4f, {-70, 0, 0}}, {1.6f, {-5, 0, 0}}});
  m.turn("Bone_UpperArm_L", {{0, {0, 0, 0}}, {1.0f, {0, 0, -70}}, {1.6f, {0, 0, -80}}});
  m.turn("Bone_UpperArm_R", {{0, {0, 0, 0}}, {1.0f, {0, 0, 70}}, {1.6f, {0, 0, 80}}});
  m.turn("Bone_Head", {{0, {0, 0, 0}}, {0.5f, {-20, 0, 0}}, {1.6f, {0, 20, 0}}});

  // Flailing down the pit.
  m.clip("fall", 1.0f);
  m.turn("Bone_UpperArm_L", {{0, {150, 0, -30}}, {0.25f, {170, 0, -60}}, {0.5f, {140, 0, -20}}, {0.75f, {170, 0, -60}}, {1.0f, {150, 0, -30}}});
  m.turn("Bone_UpperArm_R", {{0, {170, 0, 60}}, {0.25f, {140, 0, 20}}, {0.5f, {170, 0, 60}}, {0.75f, {140, 0, 20}}, {1.0f, {170, 0, 60}}});
  m.turn("Bone_UpperLeg_L", {{0, {30, 0, -10}}, {0.5f, {-20, 0, -20}}, {1.0f, {30, 0, -10}}});
  m.turn("Bone_UpperLeg_R", {{0, {-20, 0, 20}}, {0.5f, {30, 0, 10}}, {1.0f, {-20, 0, 20}}});
  for (const char* b : {"Bone_LowerLeg_L", "Bone_LowerLeg_R"}) m.turn(b, {{0, {-40, 0, 0}}, {0.5f, {-10, 0, 0}}, {1.0f, {-40, 0, 0}}});
  m.turn("Bone_Head", {{0, {20, 0, 0}}, {1.0f, {20, 0, 0}}});

  // Jumping with both fists up.
  m.clip("win", 1.2f);
  m.move("Bone_Hips", {{0, {0, 0, 0}}, {0.3f, {0, 7, 0}}, {0.6f, {0, 0, 0}}, {0.9f, {0, 7, 0}}, {1.2f, {0, 0, 0}}});
  m.turn("Bone_UpperArm_L", {{0, {150, 0, -20}}, {0.3f, {175, 0, -25}}, {0.6f, {150, 0, -20}}, {0.9f, {175, 0, -25}}, {1.2f, {150, 0, -20}}});
  m.turn("Bone_UpperArm_R", {{0, {150, 0, 20}}, {0.3f, {175, 0, 25}}, {0.6f, {150, 0, 20}}, {0.9f, {175, 0, 25}}, {1.2f, {150, 0, 20}}});
  for (const char* b : {"Bone_LowerLeg_L", "Bone_LowerLeg_R"})
    m.turn(b, {{0, {-30, 0, 0}}, {0.3f, {0, 0, 0}}, {0.6f, {-30, 0, 0}}, {0.9f, {0, 0, 0}}, {1.2f, {-30, 0, 0}}});
  for (const char* b : {"Bone_UpperLeg_L", "Bone_UpperLeg_R"})
    m.turn(b, {{0, {15, 0, 0}}, {0.3f, {0, 0, 0}}, {0.6f, {15, 0, 0}}, {0.9f, {0, 0, 0}}, {1.2f, {15, 0, 0}}});
  return {"miner", m.document(), true};
}

// ---------------------------------------------------------------- the arena
// The pit under the platforms is deeper than a player falls in the fight's
// ten seconds of a fall (8,262): its bottom lies at -kPitBottom, and a
// dropped platform lies on it, its top kPlatformDown down.
constexpr float kPitBottom = 12000;
constexpr float kPlatformDown = kPitBottom - 10;

struct Quadrant {
  const char* suffix;
  float x0, x1, z0, z1;
};
// The four platforms, one a quadrant, with a gap of 10 between them.
const Quadrant kQuadrants[4] = {
    {"bl", -490, -5, -505, -5}, {"fl", -490, -5, 5, 450}, {"fr", 5, 490, 5, 450}, {"br", 5, 490, -505, -5}};

ModelAsset platform(const Quadrant& q) {
  const std::string name = std::string("a2platform") + q.suffix;
  ModelBuilder m(name, 2);
  const float cx = (q.x0 + q.x1) / 2, cz = (q.z0 + q.z1) / 2, w = q.x1 - q.x0, d = q.z1 - q.z0;
  // A bone of its own name, so that scripts can ask where this platform's top
  // is (gFactory.getBonePos finds the first bone of a name): the mines ride
  // it down when it drops.
  const std::string boneName = std::string("Bone_Platform_") + q.suffix;
  const int bone = m.bone(boneName, -1, {cx, 0, cz});
  // A slab of tiles with a steel rim, and the girders below it.
  m.box(at(cx, -20, cz), {w - 16, 40, d - 16}, {0, 100}, bone);
  for (float x : {q.x0 + 4, q.x1 - 4}) m.box(at(x, -22, cz), {8, 44, d}, {1, 100}, bone);
  for (float z : {q.z0 + 4, q.z1 - 4}) m.box(at(cx, -22, z), {w - 16, 44, 8}, {1, 100}, bone);
  for (float f : {0.25f, 0.5f, 0.75f}) {
    m.box(at(q.x0 + w * f, -70, cz), {14, 60, d - 40}, {1, 100}, bone);
    m.box(at(cx, -70, q.z0 + d * f), {w - 40, 50, 14}, {1, 100}, bone);
  }

  m.clip("static", 1.0f);
  m.move(boneName, {{0, {0, 0, 0}}, {1.0f, {0, 0, 0}}});
  m.clip("shake", 0.5f);
  m.move(boneName, {{0, {0, 0, 0}}, {0.05f, {3, -1, -2}}, {0.1f, {-3, 1, 2}}, {0.15f, {2, -2, 3}}, {0.2f, {-2, 0, -3}},
                           {0.25f, {3, -1, 1}}, {0.3f, {-3, 1, -1}}, {0.35f, {1, -2, 3}}, {0.4f, {-2, 0, -2}},
                           {0.45f, {2, -1, 1}}, {0.5f, {0, 0, 0}}});
  // Down the pit, tipping, faster than a player standing on it falls (the
  // fight drops the player 21 in the first 0.1 s, 93 in 0.3 s, 839 in 1.2 s),
  // so that nothing is under a falling player; it lies on the pit's bottom,
  // then comes back up and settles.
  m.clip("fall", 1.2f);
  m.move(boneName, {{0, {0, 0, 0}}, {0.1f, {0, -60, 0}}, {0.3f, {0, -400, 0}}, {0.7f, {0, -2500, 0}},
                    {1.2f, {0, -kPlatformDown, 0}}});
  m.turn(boneName, {{0, {0, 0, 0}}, {1.2f, {4, 0, -3}}});
  m.clip("hang", 2.0f);
  m.move(boneName, {{0, {0, -kPlatformDown, 0}}, {1.0f, {0, -kPlatformDown + 4, 0}}, {2.0f, {0, -kPlatformDown, 0}}});
  m.turn(boneName, {{0, {4, 0, -3}}, {1.0f, {3, 0, -4}}, {2.0f, {4, 0, -3}}});
  m.clip("up", 1.5f);
  m.move(boneName, {{0, {0, -kPlatformDown, 0}}, {0.5f, {0, -3000, 0}}, {1.0f, {0, -50, 0}}, {1.3f, {0, 5, 0}},
                    {1.5f, {0, 0, 0}}});
  m.turn(boneName, {{0, {4, 0, -3}}, {1.0f, {1, 0, -1}}, {1.5f, {0, 0, 0}}});
  return {name, m.document(), true};
}

// The pit under the platforms and the quarry around the arena: terraces
// of rock rising away from the walls.
ModelAsset arenaFloor() {
  ModelBuilder m("arenafloor", 2);
  m.box(at(-7.5f, -kPitBottom - 10, -27.5f), {1030, 20, 1010}, {0, 200});
  const float steps[3][2] = {{0, 1100}, {150, 1500}, {330, 1950}};  // height, half extent
  float inner = 540;
  for (const auto& s : steps) {
    const float h = s[0] + 10, half = s[1];
    // Four slabs between the inner and the outer edge of the terrace.
    m.box(at(0, s[0] - 5, -(inner + half) / 2), {2 * half, h + 10, half - inner}, {1, 160});
    m.box(at(0, s[0] - 5, (inner + half) / 2), {2 * half, h + 10, half - inner}, {1, 160});
    m.box(at(-(inner + half) / 2, s[0] - 5, 0), {half - inner, h + 10, 2 * inner}, {1, 160});
    m.box(at((inner + half) / 2, s[0] - 5, 0), {half - inner, h + 10, 2 * inner}, {1, 160});
    inner = half;
  }
  return {"arenafloor", m.document(), false};
}

// The rim: low walls around the platforms, going down into the pit, with
// the four pillars the siren stands on.
ModelAsset arenaWall() {
  ModelBuilder m("arenawall", 2);
  const float top = 50, bottom = -kPitBottom, h = top - bottom, y = (top + bottom) / 2;
  m.box(at(-520, y, -27.5f), {40, h, 1110}, {0, 120});
  m.box(at(520, y, -27.5f), {40, h, 1110}, {0, 120});
  m.box(at(0, y, -545), {1080, h, 40}, {0, 120});
  m.box(at(0, y, 490), {1080, h, 40}, {0, 120});
  // A steel cap along the top.
  m.box(at(-520, top + 3, -27.5f), {46, 6, 1116}, {1, 60});
  m.box(at(520, top + 3, -27.5f), {46, 6, 1116}, {1, 60});
  m.box(at(0, top + 3, -545), {1086, 6, 46}, {1, 60});
  m.box(at(0, top + 3, 490), {1086, 6, 46}, {1, 60});
  const float pillars[4][3] = {{-390, 120, -595}, {-435, 105, 550}, {425, 105, 545}, {390, 120, -595}};
  for (const auto& p : pillars) m.box(at(p[0], p[1] / 2 - 5, p[2]), {34, p[1] + 10, 34}, {0, 120});
  return {"arenawall", m.document(), false};
}

// The robot's plinth in the back of the arena, down into the pit.
ModelAsset pedestal() {
  ModelBuilder m("pedestal", 2);
  const float top = 40, bottom = -kPitBottom;
  m.box(at(-7.5f, (top + bottom) / 2, -232.5f), {175, top - bottom, 545}, {0, 100});
  m.box(at(-7.5f, top + 2, -232.5f), {165, 4, 535}, {1, 80});
  return {"pedestal", m.document(), false};
}

// ---------------------------------------------------------------- the props
ModelAsset gearbox() {
  ModelBuilder m("gearbox", 2);
  // As wide as the pedestal it turns on.
  m.cylinder(at(0, 25, 0), 76, 50, 16, {0});
  for (int t = 0; t < 16; ++t) {
    const float a = 2 * 3.14159265f * (t + 0.5f) / 16;
    m.box({{79 * std::sin(a), 25, 79 * std::cos(a)}, euler(0, a * 180 / 3.14159265f, 0)}, {18, 40, 16}, {1});
  }
  m.cylinder(at(0, 55, 0), 66, 10, 16, {2});
  m.cylinder(at(0, 3, 0), 86, 6, 16, {3});
  return {"gearbox", m.document(), false};
}

ModelAsset launcher() {
  ModelBuilder m("launcher", 2);
  m.taper(at(0, 15, 0), {70, 70}, {54, 54}, 30, {0});
  m.cylinder(at(0, 42, 0), 24, 24, 12, {1});
  // The barrel, tipped up 25 degrees from -z, its mouth at (0, 71, -45).
  const Quat tilt = euler(-65, 0, 0);
  m.cylinder({{0, 50 + 0.5f * 50 * 0.4226f, -0.5f * 50 * 0.9063f}, tilt}, 13, 50, 12, {2});
  m.cylinder({{0, 50 + 50 * 0.4226f, -50 * 0.9063f}, tilt}, 16, 6, 12, {3});
  return {"launcher", m.document(), false};
}

ModelAsset siren() {
  ModelBuilder m("siren", 2);
  m.cylinder(at(0, 4, 0), 20, 8, 12, {0});
  m.cylinder(at(0, 18, 0), 15, 20, 12, {1}, 12);
  m.sphere(at(0, 28, 0), 12, 4, 12, {1});
  m.box(at(0, 18, 0), {34, 3, 3}, {0});
  return {"siren", m.document(), false};
}

ModelAsset mine() {
  ModelBuilder m("mine", 2);
  m.sphere(at(0, 0, 0), 14, 6, 10, {0});
  m.cylinder(at(0, 0, 0), 15, 4, 12, {1});
  // Turns that point a part's y axis up, down, to +x, -x, +z and -z.
  const Vec3 spikes[6] = {{0, 0, 0}, {180, 0, 0}, {0, 0, -90}, {0, 0, 90}, {90, 0, 0}, {-90, 0, 0}};
  for (const Vec3& s : spikes) {
    const Quat r = euler(s[0], s[1], s[2]);
    const Vec3 d = rotate(r, {0, 1, 0});
    m.cylinder({{d[0] * 17, d[1] * 17, d[2] * 17}, r}, 4, 8, 6, {2}, 0);
  }
  m.sphere(at(0, 12, -6), 3, 2, 6, {3});
  return {"mine", m.document(), false};
}

ModelAsset goddLaser() {
  ModelBuilder m("goddlaser", 3, 1);
  m.cylinder(at(0, 300, 0), 22, 600, 12, {0});
  m.cylinder(at(0, 300, 0), 9, 600, 8, {1});
  m.cylinder(at(0, 1, 0), 48, 2, 16, {2});
  return {"goddlaser", m.document(), false};
}

ModelAsset laser() {
  ModelBuilder m("laser", 1);
  m.cylinder(alongZ(0, 0, -0.5f), 6, 1, 10, {0});
  return {"laser", m.document(), false};
}

}  // namespace

std::vector<ModelAsset> gameModels() {
  std::vector<ModelAsset> out;
  out.push_back(robot());
  out.push_back(miner());
  for (const Quadrant& q : kQuadrants) out.push_back(platform(q));
  out.push_back(arenaFloor());
  out.push_back(arenaWall());
  out.push_back(pedestal());
  out.push_back(gearbox());
  out.push_back(launcher());
  out.push_back(siren());
  out.push_back(mine());
  out.push_back(goddLaser());
  out.push_back(laser());
  return out;
}

}  // namespace content
