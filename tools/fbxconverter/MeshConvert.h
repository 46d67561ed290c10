#pragma once
// From an assimp scene to the engine's `.bin` mesh files.
//
// A scene without bones or animations becomes one static mesh (56-byte
// vertices) with every node's transform baked in. Any other scene becomes a
// skinned mesh (76-byte vertices) on a skeleton, with one clip per
// animation of the scene:
//
// - Bones are the nodes the meshes' skins name and the nodes an animation
//   moves, the nodes between two of those, and the mesh-less nodes below a
//   bone (end points such as finger tips, which skins often leave unweighted
//   and tools drop). They are listed parents first, in the scene's order, at
//   most 81 (what the engine's skinning takes); names must be unique.
// - The engine's bones carry no scale. A uniform scale above a skeleton (a
//   tool's unit conversion) is kept by scaling the translations below it and
//   putting the scale into the offset matrices; any other scale is dropped
//   with a warning.
// - The model space is the scene's: a root bone's matrix holds the
//   transforms of the nodes above it, so the mesh stands where the modelling
//   tool showed it.
// - Offset matrices are in the engine's row-vector convention (the skin's
//   inverse bind matrices, transposed).
// - A mesh without a skin follows the node it hangs under rigidly: the
//   nearest bone above it (or the bone it is). A mesh that no bone is above
//   stands still: it follows a bone that no clip moves, a root of the
//   skeleton named after the scene's root node when the skeleton has none
//   (and room for one). Only when the skeleton is full does it follow a
//   bone that moves, with a warning.
// - A vertex keeps its four strongest weights (ties to the lower bone),
//   renormalised to sum 1; a warning says how many vertices lost weights.
// - A clip has one track per bone; every track starts at 0 and ends at the
//   clip's length (the engine takes the length from the last key of the
//   last track), with keys where the animation has them, in rising time.
//   Times are in seconds. A model without animations has one clip, "rest",
//   of one key per bone holding the rest pose.
// - The engine blends rotation keys linearly (then normalises), the
//   modelling tools spherically; the two part between keys far apart (8
//   degrees at a quarter of a half turn). Where two neighbouring keys of a
//   track differ by more than kMaxKeyAngle, keys are added between them,
//   sampled from the source, so that the engine's blend stays within 0.04
//   degrees of the source's.
#include <cstdint>
#include <string>
#include <vector>

struct aiScene;

namespace fbxconverter {

constexpr uint32_t kMaxBones = 81;
constexpr uint32_t kMaxInfluences = 4;
// The most degrees of rotation between neighbouring keys: over 30 degrees
// the engine's linear blend of two keys strays from the spherical one by at
// most 0.034 degrees (over 45 by 0.11, over 90 by 0.92).
constexpr float kMaxKeyAngle = 30;

struct Vertex {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  float uv[2] = {0, 0};
  float tangent[3] = {0, 0, 0};
  float binormal[3] = {0, 0, 0};
  uint8_t bones[4] = {0, 0, 0, 0};
  float weights[4] = {0, 0, 0, 0};
};

struct Bone {
  std::string name;
  int32_t parent = -1;
  float translation[3] = {0, 0, 0};  // rest pose, relative to the parent
  float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
  float offset[16] = {};             // row by row, for row vectors
};

struct Key {
  float time = 0;
  float translation[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
};

struct Clip {
  std::string name;
  float length = 0;
  std::vector<std::vector<Key>> tracks;  // one per bone
};

struct Model {
  bool skinned = false;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Bone> bones;
  std::vector<Clip> clips;
  std::vector<std::string> warnings;
};

// Whether the scene needs the skinned path (a mesh with bones, or an
// animation that moves a node).
bool needsSkeleton(const aiScene& scene);

// Fills `out` from a scene read for the skinned path, or from one read with
// every node's transform baked in for the static path. Empty on success,
// otherwise what is wrong. A skinned model has at least one clip.
std::string convertScene(const aiScene& scene, Model& out);

struct Influence {
  uint32_t bone = 0;
  float weight = 0;
};
// Keeps the four strongest positive weights (ties to the lower bone) and
// scales them to sum 1; false when no positive weight is left. `dropped`,
// when given, receives the share of the positive weight left out.
bool limitInfluences(std::vector<Influence>& influences, float* dropped = nullptr);

// A clip's name as a file name part: the text after a tool's "Armature|"
// style prefix, with every character that is not a letter, digit, '-' or
// '_' made '_'; "clip<index>" when that leaves nothing.
std::string clipName(const std::string& animationName, size_t index);

// The bytes of a static file, or of a skinned file holding one clip.
std::vector<uint8_t> staticFile(const Model& model);
std::vector<uint8_t> skinnedFile(const Model& model, const Clip& clip);

}  // namespace fbxconverter
