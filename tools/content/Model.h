#pragma once
// Building the game's models out of simple solids, as glTF documents.
//
// A model is a list of parts (boxes, tapered boxes, cylinders, spheres),
// each placed by a frame and, for rigged models, bound whole to one bone. A
// part's texture coordinates either fill one cell of the model's texture
// atlas on every face (machines: each face shows the cell's panel) or tile
// the texture every `tile` units (floors and walls, whose textures wrap).
//
// Rigs: bones stand at their rest positions without rotation, so a bone's
// inverse bind matrix is a plain translation; clips turn bones from that
// rest (Euler angles in degrees, applied x, then y, then z) and move them by
// offsets from it. Front is -z, up +y, the model's right +x.
#include <map>
#include <string>
#include <vector>

#include "tools/content/Gltf.h"

namespace content {

using gltf::Quat;
using gltf::Vec3;

// Rotation from Euler angles in degrees: about x, then y, then z.
Quat euler(float x, float y, float z);
Vec3 rotate(const Quat& q, const Vec3& v);

struct Frame {
  Vec3 origin{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
};

// Where a part takes its texture coordinates.
struct Skin {
  int cell = 0;        // atlas cell, counted row by row from the top left
  float tile = 0;      // when not 0: world units per repeat of the texture
};

class ModelBuilder {
 public:
  // The atlas is `cells` cells wide and `rows` tall (as wide, when 0).
  explicit ModelBuilder(std::string name, int cells = 4, int rows = 0)
      : name(std::move(name)), cells(cells), rows(rows ? rows : cells) {}

  // Bones, parents first; `head` is the bone's rest position in the model.
  int bone(const std::string& name, int parent, Vec3 head);
  int boneIndex(const std::string& name) const;

  // Solids. Sizes are full extents in the part's frame.
  void box(const Frame& f, Vec3 size, Skin skin, int bone = 0);
  // A box whose top (+y) face is `top` (x, z) and bottom `bottom` (x, z)
  // wide, `height` tall, centred on the frame's origin.
  void taper(const Frame& f, std::array<float, 2> bottom, std::array<float, 2> top, float height, Skin skin,
             int bone = 0);
  // Along the frame's y axis, centred on its origin.
  void cylinder(const Frame& f, float radius, float height, int sides, Skin skin, int bone = 0, float topRadius = -1);
  void sphere(const Frame& f, float radius, int rings, int sides, Skin skin, int bone = 0);

  // Clips: a clip of `length` seconds; keys per bone.
  struct Key {
    float time;
    Vec3 angles;  // degrees from rest
  };
  struct Move {
    float time;
    Vec3 offset;  // from the rest position
  };
  void clip(const std::string& name, float length);
  void turn(const std::string& bone, std::vector<Key> keys);
  void move(const std::string& bone, std::vector<Move> keys);

  gltf::Document document() const;

  const std::string name;

 private:
  struct BoneDef {
    std::string name;
    int parent;
    Vec3 head;
  };
  struct Clip {
    std::string name;
    float length;
    std::map<int, std::vector<Key>> turns;
    std::map<int, std::vector<Move>> moves;
  };

  struct Cell {
    float u0, v0, u1, v1;
  };
  Cell cellOf(Skin skin) const;
  void quad(const Vec3 corners[4], const Vec3& normal, Skin skin, int bone, float u0, float v0, float u1, float v1);
  void face(const Frame& f, const Vec3 local[4], Skin skin, int bone);

  int cells, rows;
  std::vector<BoneDef> bones;
  std::vector<Clip> clips;
  gltf::Primitive primitive;
};

}  // namespace content
