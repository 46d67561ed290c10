#pragma once
// The skeleton and animations a skinned mesh file carries, and the
// controller that plays them for one mesh. The mesh loader fills them; the
// model drives the controller once a frame (update, then
// computeBoneMatrices), and the mesh drawing reads only boneMatrices.
//
// The clock: every update adds speed x 0.016, a fixed step (not the frame
// time), so at 60 frames a second animations run at 0.96 of real time. Time
// past the current animation's length (strictly) wraps to 0, dropping the
// overshoot, and is where a switch asked for by changeAnim happens. Blends
// are timed on the engine's frame counter instead, at 60 frames a second,
// so a blend finishes on time even at speed 0 or while the game is paused.
//
// What it keeps true:
// - Bones stay in file order; a bone's ordinal is its index, and its parent
//   (-1 for a root) names another bone of the same list. Roots and children
//   point into the list, which never grows after loading.
// - An animation has one track per bone, each with at least one key, in
//   times that never fall; its length is the time of the last key of its
//   last track. Two keys at one time hold the later key's pose.
// - Skeleton and animations are shared by every copy of a mesh.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SharedPtr.h"
#include "core/math/Matrix4.h"
#include "core/math/VQS.h"

namespace Thornwick {

struct KeyFrame {
  float time = 0;
  float translation[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
};
static_assert(sizeof(KeyFrame) == 32, "a key is 32 bytes in the file and in memory");

struct Bone {
  Vec3 translation;
  float rotation[4] = {0, 0, 0, 0};
  Matrix4 offsetMatrix;         // applied before the bone's animated matrix
  Matrix4 inverseOffsetMatrix;  // matrix4Inverse(offsetMatrix)
  uint32_t ordinal = 0;
  int32_t parent = -1;
  std::vector<Bone*> children;
  std::string name;
  Vec3 worldPosition;  // written when the mesh is drawn
};

struct Skeleton {
  std::vector<Bone> bones;
  std::vector<Bone*> roots;

  // The first bone, in bone order, named exactly `name`; null when none is.
  // Objects that follow a bone keep a pointer to its worldPosition, which
  // stays valid as long as the skeleton does.
  Bone* findBone(std::string_view name);
};

struct Animation {
  std::string name;
  float length = 0;
  std::vector<std::vector<KeyFrame>> tracks;  // track i belongs to bone i
};

class AnimationController {
 public:
  AnimationController() = default;
  // A copy shares the skeleton and every animation, and takes the current
  // animation, the clock and the pose; nothing is requested or blending.
  AnimationController(const AnimationController& source);
  AnimationController& operator=(const AnimationController&) = delete;

  // Advances the clock, the blend and the loop; once a frame, before
  // computeBoneMatrices.
  void update();
  // Fills boneMatrices from the current pose: each bone's local matrix
  // (rotation in rows 0 to 2, translation in row 3) times its parent's, so
  // each maps the bone's space to model space. A parent later in the list
  // contributes the matrix it had last frame.
  void computeBoneMatrices();

  // The switching operations take the first animation of the list whose
  // name is exactly `name`; a name no animation bears changes nothing
  // (blendToAnim: see there).
  //
  // Switches when the current animation next wraps; a later call before
  // then replaces the request.
  void changeAnim(std::string_view name);
  // Switches at once, from time 0. A running blend goes on toward its
  // target; a pending request now names this animation.
  void changeAnimNow(std::string_view name);
  // Blends from the current pose toward the first keys of the named
  // animation over `seconds`, starting at this frame, then switches to it.
  // A call during a blend restarts the blend clock toward the new target;
  // an unknown name restarts it toward the previous target, and is ignored
  // when there is none yet. A duration of 0 or less switches at once.
  void blendToAnim(std::string_view name, float seconds);

  float time = 0;
  float speed = 1.0f;
  SharedPtr<Skeleton> skeleton;
  SharedPtr<Animation> current;
  SharedPtr<Animation> blendTarget;
  SharedPtr<Animation> requested;
  std::vector<uint32_t> keyIndex;
  std::vector<Matrix4> boneMatrices;
  std::vector<SharedPtr<Animation>> animations;
  bool changePending = false;
  bool blending = false;
  float blendFactor = 0;
  float blendDuration = 0;
  uint32_t blendStartFrame = 0;

 private:
  SharedPtr<Animation>* find(std::string_view name);
  void poseBone(size_t bone, VQS& pose);
};

}  // namespace Thornwick
