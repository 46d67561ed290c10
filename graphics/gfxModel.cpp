// Reading a "gfxModel" node:
// 1. Text "modelfile"; u1 "hasmultanims", "hasd", "hasn", "hase", "hass",
//    "hasa"; vec3 "startDir"; vec3 "diffCol". A missing entry keeps its value
//    (diffCol: black).
// 2. The mesh: the mesh list named by modelfile when hasmultanims is set,
//    otherwise the one mesh file, both under "./assets/mesh/".
// 3. A startDir of non-zero length becomes the direction, and right =
//    direction x the mesh's up.
// 4. vec3 "pos", "trans", "scale" and f32 "scrollSpeed" go to the mesh;
//    missing ones keep the mesh's own (origin, no offset, unit scale, still).
// 5. hasa marks the mesh transparent; the mesh colour is (diffCol, 1).
// 6. Texture maps d, n, e, s, a: "./assets/texture/" + mesh name + "_d" (and
//    so on) + ".png" for each flag set, the shared default
//    "./assets/texture/default_d.dds" (and so on) for each flag clear.
#include "graphics/gfxModel.h"

#include <algorithm>

#include "graphics/Basis.h"
#include "graphics/Graphics.h"
#include "graphics/MeshManager.h"
#include "objects/DataNode.h"
#include "objects/Object.h"
#include "objects/Transform.h"

namespace Thornwick {

namespace {

// The blend time blendToAnim hands to blendToAnimTime.
constexpr float kBlendSeconds = 0.17f;
const std::string kTextureFolder = "./assets/texture/";
// The rest axes: the getters return them when there is no mesh, and the *To turns start from them.
const Vec3 kDirection{0, 0, -1};
const Vec3 kUp{0, 1, 0};
const Vec3 kRight{1, 0, 0};

// Null when there is no graphics system; every mesh step below checks for it.
MeshManager* liveMeshManager() { return Graphics::instance ? Graphics::instance->meshManager : nullptr; }

}  // namespace

gfxModel::~gfxModel() {
  dropMesh();
  detach();
}

void gfxModel::attach() {
  if (Graphics::instance) Graphics::instance->registerComponent(getTypeID(), this);
}

void gfxModel::detach() {
  if (Graphics::instance) Graphics::instance->unregisterComponent(getTypeID(), this);
}

void gfxModel::dropMesh() {
  if (!mesh) return;
  // A mesh manager that went first took its meshes with it; only the one
  // that still lists the mesh deletes it.
  MeshManager* manager = liveMeshManager();
  // Both pointer and serial must match, so a manager at the same address with a different serial
  // is not taken for the owner. The find also requires the mesh to still be listed.
  if (manager && manager == meshOwner && manager->serial == meshOwnerSerial && std::find(manager->meshes.begin(), manager->meshes.end(), mesh) !=
                                             manager->meshes.end())
    manager->destroyMesh(mesh);
  // Cleared in every case, so a mesh that was not deleted here is only forgotten.
  mesh = nullptr;
  meshOwner = nullptr;
  meshOwnerSerial = 0;
}

float gfxModel::frameStep() const { return Graphics::instance ? Graphics::instance->frameTime : 0.0f; }

void gfxModel::copyFrom(const Component& source) {
  // The source must be a gfxModel; static_cast does not check it.
  const auto& other = static_cast<const gfxModel&>(source);
  modelfile = other.modelfile;
  hasmultanims = other.hasmultanims;
  hasd = other.hasd;
  hasn = other.hasn;
  hase = other.hase;
  hass = other.hass;
  hasa = other.hasa;
  placement = other.placement;
  dropMesh();
  MeshManager* manager = liveMeshManager();
  if (!other.mesh || !manager) return;
  mesh = manager->copyMesh(*other.mesh);
  // The copy joins the manager's list and records its owner and serial; that is what lets dropMesh
  // delete it later.
  manager->meshes.push_back(mesh);
  meshOwner = manager;
  meshOwnerSerial = manager->serial;
}

void gfxModel::serialize(DataNode& node, bool reading) {
  if (!reading) {
    DataNode& child = node.addChild("gfxModel");
    child.add<std::string>("modelfile", modelfile);
    child.add<bool>("hasmultanims", hasmultanims);
    child.add<bool>("hasd", hasd);
    child.add<bool>("hasn", hasn);
    child.add<bool>("hase", hase);
    child.add<bool>("hass", hass);
    child.add<bool>("hasa", hasa);
    child.add<Vec3>("startDir", startDir);
    // With a mesh, the live values are written, so a moved or recoloured mesh saves what it shows;
    // without one, the values last read are written back.
    if (mesh) {
      child.add<Vec3>("diffCol", {mesh->diffuse[0], mesh->diffuse[1], mesh->diffuse[2]});
      child.add<Vec3>("pos", mesh->position);
      child.add<Vec3>("trans", mesh->trans);
      child.add<Vec3>("scale", mesh->scale);
      child.add<float>("scrollSpeed", mesh->scrollSpeed);
    } else {
      child.add<Vec3>("diffCol", placement.diffCol);
      child.add<Vec3>("pos", placement.pos);
      child.add<Vec3>("trans", placement.trans);
      child.add<Vec3>("scale", placement.scale);
      child.add<float>("scrollSpeed", placement.scrollSpeed);
    }
    return;
  }

  modelfile = node.get<std::string>("modelfile", modelfile);
  hasmultanims = node.get<bool>("hasmultanims", hasmultanims);
  hasd = node.get<bool>("hasd", hasd);
  hasn = node.get<bool>("hasn", hasn);
  hase = node.get<bool>("hase", hase);
  hass = node.get<bool>("hass", hass);
  hasa = node.get<bool>("hasa", hasa);
  startDir = node.get<Vec3>("startDir", startDir);
  // diffCol falls back to black, not to the previous colour; the placement values below fall back
  // to what they were.
  placement.diffCol = node.get<Vec3>("diffCol", Vec3{});
  placement.pos = node.get<Vec3>("pos", placement.pos);
  placement.trans = node.get<Vec3>("trans", placement.trans);
  placement.scale = node.get<Vec3>("scale", placement.scale);
  placement.scrollSpeed = node.get<float>("scrollSpeed", placement.scrollSpeed);

  dropMesh();
  MeshManager* manager = liveMeshManager();
  if (!manager) return;
  // Each read replaces the mesh: the previous one was dropped just above.
  mesh = hasmultanims ? manager->loadMeshList(modelfile) : manager->loadMesh(modelfile, false);
  if (!mesh) return;
  meshOwner = manager;
  meshOwnerSerial = manager->serial;

  // A zero startDir leaves the mesh's own direction. right is not normalised: startDir (0, 0, -2)
  // with up (0, 1, 0) gives right (2, 0, 0).
  if (length(startDir) != 0.0f) {
    mesh->direction = startDir;
    mesh->right = cross(mesh->direction, mesh->up);
  }
  // find is used rather than the placement, so an entry missing from the node keeps the mesh's own
  // value and not the placement's.
  if (const Vec3* v = node.find<Vec3>("pos")) mesh->position = *v;
  if (const Vec3* v = node.find<Vec3>("trans")) mesh->trans = *v;
  if (const Vec3* v = node.find<Vec3>("scale")) mesh->scale = *v;
  if (const float* f = node.find<float>("scrollSpeed")) mesh->scrollSpeed = *f;
  // hasa only ever sets transparency; a clear hasa leaves what the mesh loaded with.
  if (hasa) mesh->transparent = true;
  mesh->diffuse[0] = placement.diffCol.x;
  mesh->diffuse[1] = placement.diffCol.y;
  mesh->diffuse[2] = placement.diffCol.z;
  // Alpha is fixed at 1; diffCol carries no alpha.
  mesh->diffuse[3] = 1.0f;
  loadTextures();
}

void gfxModel::loadTextures() {
  Graphics* graphics = Graphics::instance;
  if (!mesh || !graphics || !graphics->resourceCache) return;
  // flags[i] and maps[i] must stay in the same order, because i also indexes Graphics::kMapLetters
  // and defaultMap.
  const bool flags[5] = {hasd, hasn, hase, hass, hasa};
  TextureRef* maps[5] = {&mesh->diffuseMap, &mesh->normalMap, &mesh->emissiveMap, &mesh->specularMap,
                         &mesh->alphaMap};
  // A set flag loads a file named after mesh->name; a clear one takes the shared default for that
  // slot.
  for (int i = 0; i < 5; ++i) {
    *maps[i] = flags[i] ? graphics->resourceCache->loadTexture(kTextureFolder + mesh->name + "_" +
                                                              Graphics::kMapLetters[i] + ".png")
                        : graphics->defaultMap(i);
  }
}

void gfxModel::update(float) {
  if (!mesh) return;
  // The transform is copied every frame, before the UV scroll and the animation, so the mesh
  // follows its object.
  syncTransform();
  if (mesh->scrollSpeed != 0.0f) {
    if (MeshManager* manager = liveMeshManager()) manager->scrollMeshUV(*mesh);
  }
  // The bone matrices are computed only after the controller has been stepped in the same frame.
  if (mesh->controller) {
    mesh->controller->update();
    mesh->controller->computeBoneMatrices();
  }
}

void gfxModel::syncTransform() {
  const Transform* transform = owner ? owner->getComponent<Transform>() : nullptr;
  if (!mesh || !transform) return;
  // trans is an offset kept on the mesh and added to the object's position each frame; whatever
  // position the mesh held is overwritten.
  mesh->position = transform->position + mesh->trans;
  const Quaternion& q = transform->rotation;
  // The mesh stores the rotation as w, x, y, z.
  mesh->rotation[0] = q.w;
  mesh->rotation[1] = q.x;
  mesh->rotation[2] = q.y;
  mesh->rotation[3] = q.z;
}

void gfxModel::ChangeAnim(const std::string& name) {
  if (mesh && mesh->controller) mesh->controller->changeAnim(name);
}

void gfxModel::ChangeAnimNOW(const std::string& name) {
  if (mesh && mesh->controller) mesh->controller->changeAnimNow(name);
}

void gfxModel::setAnimSpeed(float speed) {
  if (mesh && mesh->controller) mesh->controller->speed = speed;
}

void gfxModel::blendToAnimTime(const std::string& name, float seconds) {
  if (mesh && mesh->controller) mesh->controller->blendToAnim(name, seconds);
}

void gfxModel::blendToAnim(const std::string& name) { blendToAnimTime(name, kBlendSeconds); }

// Yaw turns by the angle as given. Pitch and Roll below multiply it by the frame time, so their
// angle is per second: 2 at a frame time of 0.25 turns 0.5.
void gfxModel::Yaw(float angle) {
  if (mesh) turnAbout(mesh->up, angle, mesh->right, mesh->direction);
}

void gfxModel::Pitch(float angle) {
  if (mesh) turnAbout(mesh->right, frameStep() * angle, mesh->up, mesh->direction);
}

void gfxModel::Roll(float angle) {
  if (mesh) turnAbout(mesh->direction, frameStep() * angle, mesh->up, mesh->right);
}

void gfxModel::YawTo(float angle) {
  // The rest axes kRight and kDirection are passed as the starting point instead of the mesh's
  // current ones. Like Yaw, the angle here is not scaled, while PitchTo and RollTo scale theirs.
  if (mesh) turnFrom(mesh->up, angle, kRight, kDirection, mesh->right, mesh->direction);
}

void gfxModel::PitchTo(float angle) {
  if (mesh) turnFrom(mesh->right, frameStep() * angle, kUp, kDirection, mesh->up, mesh->direction);
}

void gfxModel::RollTo(float angle) {
  if (mesh) turnFrom(mesh->direction, frameStep() * angle, kUp, kRight, mesh->up, mesh->right);
}

// Without a mesh, the rest axes are returned.
Vec3 gfxModel::getDirection() const { return mesh ? mesh->direction : kDirection; }
Vec3 gfxModel::getUp() const { return mesh ? mesh->up : kUp; }
Vec3 gfxModel::getRight() const { return mesh ? mesh->right : kRight; }

void gfxModel::setDirection(float x, float y, float z) {
  if (!mesh) return;
  mesh->direction = {x, y, z};
  // right is rebuilt from world up, not from the mesh's old up: direction (0, 0, -1) gives right
  // (1, 0, 0) and up (0, 1, 0). A direction along world up makes the cross product zero, and
  // direction itself is stored unnormalised.
  mesh->right = normalisedOrZero(cross(mesh->direction, kUp));
  mesh->up = normalisedOrZero(cross(mesh->right, mesh->direction));
}

void gfxModel::switchDiffuse(const std::string& file) {
  // file is relative to the texture folder and keeps its extension; the map is replaced whatever
  // hasd says.
  if (mesh && Graphics::instance && Graphics::instance->resourceCache)
    mesh->diffuseMap = Graphics::instance->resourceCache->loadTexture(kTextureFolder + file);
}

void gfxModel::switchEmissive(const std::string& file) {
  if (mesh && Graphics::instance && Graphics::instance->resourceCache)
    mesh->emissiveMap = Graphics::instance->resourceCache->loadTexture(kTextureFolder + file);
}

}  // namespace Thornwick
