#pragma once
// A small glTF 2.0 writer for the content generators: what a modelling tool
// exports (nodes, triangle meshes, skins, animations, plain materials), as
// one ".gltf" text with its buffer embedded in base64.
//
// The text depends only on what is put in: the same document always gives
// the same bytes (floats are written with nine significant digits, which
// read back to the same float), so generated assets can be compared byte
// for byte.
//
// Conventions of the format kept here: right-handed, +y up, metres;
// rotations are unit quaternions (x, y, z, w); matrices are column-major.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content::gltf {

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;  // x, y, z, w
using Mat4 = std::array<float, 16>;  // column-major, as the format stores them

struct Node {
  std::string name{};
  Vec3 translation{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  Vec3 scale{1, 1, 1};
  std::vector<int> children{};
  int mesh = -1;
  int skin = -1;
};

struct Primitive {
  std::vector<Vec3> positions{};
  std::vector<Vec3> normals{};                       // empty or one per position
  std::vector<std::array<float, 2>> uvs{};           // empty or one per position
  std::vector<std::array<uint8_t, 4>> joints{};      // skinned: one per position
  std::vector<std::array<float, 4>> weights{};       // skinned: one per position
  std::vector<std::array<uint8_t, 4>> joints1{};     // a second set of four influences: empty or one per position
  std::vector<std::array<float, 4>> weights1{};
  std::vector<uint32_t> indices{};                   // triangle list
  int material = -1;
};

struct Mesh {
  std::string name{};
  std::vector<Primitive> primitives{};
};

struct Skin {
  std::string name{};
  std::vector<int> joints{};          // node indices
  std::vector<Mat4> inverseBind{};    // one per joint, or none: identities, left out of the file
  int skeleton = -1;                // the common root, when given
};

// One animated property of one node, linearly interpolated.
struct Channel {
  int node = 0;
  std::string path{};              // "translation", "rotation" or "scale"
  std::vector<float> times{};      // seconds, rising
  std::vector<float> values{};     // 3 or 4 floats per time
};

struct Animation {
  std::string name{};
  std::vector<Channel> channels{};
};

struct Material {
  std::string name{};
  std::array<float, 4> baseColor{1, 1, 1, 1};
};

struct Document {
  std::vector<Node> nodes{};
  std::vector<Mesh> meshes{};
  std::vector<Skin> skins{};
  std::vector<Animation> animations{};
  std::vector<Material> materials{};
  std::vector<int> sceneNodes{};  // the roots of the one scene
  std::string generator = "Quarrymoor content tools";

  // The document as glTF text; a description of what is wrong (a channel
  // whose values do not match its times, an index past its positions, ...)
  // in `error` and an empty text when it cannot be written.
  std::string write(std::string& error) const;
};

// Quaternion helpers for building rigs and keyframes.
Quat axisAngle(float ax, float ay, float az, float radians);
// The Hamilton product a b: the rotation b, then a.
Quat multiply(const Quat& a, const Quat& b);
// The inverse of the rigid transform (translation, rotation), column-major.
Mat4 inverseRigid(const Vec3& translation, const Quat& rotation);

}  // namespace content::gltf
