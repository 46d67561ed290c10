#pragma once
// gfxModel: an object shown as a mesh from a `.bin` file (or a mesh list
// whose further files add animations), skinned and animated when the file
// has bones, with up to five texture maps. It files itself with the
// graphics system when attached; once a frame (unless paused) it takes its
// Transform's position, scrolls its texture coordinates and steps its
// animation, and the graphics system draws its mesh in the opaque or, for a
// model with an alpha map, the transparent pass.
//
// What it keeps true:
// - The mesh is the model's own: it sits in the mesh manager's list from
//   the moment it is loaded or copied until the model goes, and the model
//   deletes it through that manager.
// - A model whose mesh did not load is meshless: it keeps its node's values
//   (and writes them back), every mesh operation does nothing, the passes
//   and the bone search pass it by, and the getters answer the default
//   facing (direction (0, 0, -1), up (0, 1, 0), right (1, 0, 0)).
// - "Yaw" and "YawTo" turn by the angle given; "Pitch", "Roll", "PitchTo"
//   and "RollTo" by the angle times the graphics frame step, read when
//   called. The "To" forms start from the default facing. Nothing is
//   normalised after a turn.
#include <string>

#include "core/math/Vector.h"
#include "graphics/GraphicsComponent.h"
#include "graphics/Mesh.h"
#include "objects/Component.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class MeshManager;

class gfxModel : public Component, public GraphicsComponent {
 public:
  gfxModel() = default;
  // Deletes the mesh and leaves the graphics system.
  ~gfxModel() override;
  gfxModel(const gfxModel&) = delete;
  gfxModel& operator=(const gfxModel&) = delete;

  void attach() override;
  void detach() override;
  std::string getTypeName() const override { return "ModelComponent"; }
  int getTypeID() const override { return componentTypeId<gfxModel>(); }
  // The file, the flags and a copy of the source's mesh (same buffers,
  // textures, facing, colour and placement; its own animation clock). The
  // start direction is not copied: the copied mesh already faces that way.
  void copyFrom(const Component& source) override;
  // Reading loads the mesh and its textures (see the file's comment at the
  // top of gfxModel.cpp); writing appends a child "gfxModel".
  void serialize(DataNode& node, bool reading) override;

  // Position from the Transform, texture scroll, animation step and bone
  // matrices, in that order; dt plays no part (the scroll reads the graphics
  // frame step itself).
  void update(float dt) override;
  // The mesh's position = the Transform's position + the mesh's offset; its
  // rotation = the Transform's. The Transform's scale is not taken.
  void syncTransform() override;

  static Component* create() { return new gfxModel; }
  // The script class "gfxModel" (no script constructor).
  static void bindScript(HSQUIRRELVM vm);

  // The operations scripts and the game call.
  void ChangeAnim(const std::string& name);
  void ChangeAnimNOW(const std::string& name);
  void Yaw(float angle);
  void Roll(float angle);
  void Pitch(float angle);
  void YawTo(float angle);
  void RollTo(float angle);
  void PitchTo(float angle);
  Vec3 getDirection() const;
  Vec3 getUp() const;
  Vec3 getRight() const;
  // direction = (x, y, z) as given; right = normalised direction x (0, 1, 0)
  // and up = normalised right x direction, a zero vector staying zero.
  void setDirection(float x, float y, float z);
  void setAnimSpeed(float speed);
  void blendToAnimTime(const std::string& name, float seconds);
  void blendToAnim(const std::string& name);  // over 0.17 seconds
  // The map becomes "./assets/texture/" + file.
  void switchDiffuse(const std::string& file);
  void switchEmissive(const std::string& file);

  static inline int typeId = 0;

  std::string modelfile;
  bool hasmultanims = false;
  bool hasd = false, hasn = false, hase = false, hass = false, hasa = false;
  Vec3 startDir;
  Mesh* mesh = nullptr;

 private:
  // What a meshless model keeps of its node, so that writing it loses
  // nothing; a model with a mesh writes the mesh's values.
  struct Placement {
    Vec3 diffCol;
    Vec3 pos, trans, scale{1, 1, 1};
    float scrollSpeed = 0;
  };

  void dropMesh();
  void loadTextures();
  float frameStep() const;

  MeshManager* meshOwner = nullptr;  // the manager whose list holds `mesh`
  uint64_t meshOwnerSerial = 0;
  Placement placement;
};

}  // namespace Thornwick
