#pragma once
// The skeleton and animations a skinned mesh file carries, and the
// controller that holds them for one mesh. The mesh loader fills them; the
// controller's clock, blending and pose (update, computeBoneMatrices and the
// switching operations) are the skeletal animation's, and the mesh drawing
// reads only boneMatrices.
//
// What it keeps true:
// - Bones stay in file order; a bone's ordinal is its index, and its parent
//   (-1 for a root) names another bone of the same list. Roots and children
//   point into the list, which never grows after loading.
// - An animation has one track per bone, each with at least one key; its
//   length is the time of the last key of its last track.
// - Skeleton and animations are shared by every copy of a mesh.
#include <cstdint>
#include <string>
#include <vector>

#include "core/SharedPtr.h"
#include "core/math/Matrix4.h"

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
};

}  // namespace Thornwick
