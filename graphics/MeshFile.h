#pragma once
// Reading the engine's `.bin` mesh files (little-endian, no magic number, no
// version): vertexType, vertexCount, indexCount (u32 each), the vertex
// records (56, 76 or 32 bytes by type), indexCount u32 indices; skinned files
// go on with boneCount, the bone records and, when there are bones,
// animationCount and the animations.
//
// The whole file is checked before anything reaches a device: a file that
// ends early, names a vertex type that does not exist, has no vertices or no
// indices, holds an index past its vertices, a blend index or parent past its
// bones, bones whose parents go round in a loop (two bones each other's
// parent), or an animation whose tracks do not match the bones (one track per
// bone, each with a key, times never falling) is
// refused with a text saying what is wrong and where. Counts are checked
// against the bytes left before anything is allocated, so a damaged count
// cannot ask for gigabytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SharedPtr.h"
#include "graphics/MeshAnimation.h"

namespace Thornwick {

// The most bones the skinned shaders take: registers c12 to c254, three each.
constexpr uint32_t kMaxMeshBones = 81;

struct MeshFileData {
  uint32_t vertexType = 0;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  std::vector<uint8_t> vertices;
  std::vector<uint32_t> indices;
  uint32_t boneCount = 0;
  SharedPtr<Skeleton> skeleton;  // skinned files with bones only
  std::vector<SharedPtr<Animation>> animations;
};

// Parses `bytes` as a mesh file; every animation gets `animationName`.
// Empty on success, otherwise the reason (and `out` is left unusable).
std::string parseMeshFile(const std::vector<uint8_t>& bytes, const std::string& animationName, MeshFileData& out);

// The controller of a mesh parsed into `data`, which gives it the skeleton
// and the animations; it starts on the last animation. Null for a file
// without bones.
std::unique_ptr<AnimationController> makeAnimationController(MeshFileData& data);

// Names from a mesh file name F (name part, ".", extension): the animation
// name is F up to its last "_", the mesh name that up to its first "_". A
// name without "_" gives the name part (without extension) for both.
struct MeshNames {
  std::string mesh;
  std::string animation;
};
MeshNames meshNamesFromFile(const std::string& path);

}  // namespace Thornwick
