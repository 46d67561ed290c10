/*
 * Turns a mesh file's bytes into MeshFileData, builds the animation controller from it, and
 * derives mesh and animation names from a file name. parseMeshFile reads the header, vertices and
 * indices through a bounds-checked Reader, then, for skinned files, hands the same Reader to
 * readBones and readAnimations, which go on from where it stopped. Every failure returns a message
 * carrying the byte offset reached. makeAnimationController then moves the parsed skeleton and
 * animations into a controller.
 */
#include "graphics/MeshFile.h"

#include <cmath>
#include <cstring>

#include "core/FilePath.h"

namespace Thornwick {

namespace {

// A cursor over a byte vector it does not own, so the vector must outlive it. Each read either
// copies all the bytes asked for, as they lie, and advances, or fails and leaves the position
// where it was.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes(bytes) {}

  size_t left() const { return bytes.size() - at; }
  size_t offset() const { return at; }

  bool read(void* out, size_t size) {
    if (size > left()) return false;
    if (size) std::memcpy(out, bytes.data() + at, size);
    at += size;
    return true;
  }
  bool u32(uint32_t& out) { return read(&out, 4); }
  bool i32(int32_t& out) { return read(&out, 4); }

 private:
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
};

std::string at(const Reader& r, const std::string& what) {
  return what + " (at byte " + std::to_string(r.offset()) + ")";
}

std::string ended(const Reader& r, const std::string& what) {
  return at(r, "the file ends inside " + what);
}

// Whether `count` records of `size` bytes fit in what is left.
bool fits(const Reader& r, uint64_t count, uint64_t size) { return count * size <= r.left(); }

// Each bone record is 104 fixed bytes (translation 12, rotation 16, offset matrix 64, an ignored
// word, parent, name length) followed by the name. The skeleton is placed in out before anything
// is read, so it is owned however the read ends.
std::string readBones(Reader& r, MeshFileData& out) {
  auto skeleton = new Skeleton;
  out.skeleton.reset(skeleton);
  // A bone record is at least 104 bytes (the name may be empty).
  if (!fits(r, out.boneCount, 104)) return ended(r, "the bones");
  skeleton->bones.resize(out.boneCount);
  for (uint32_t i = 0; i < out.boneCount; ++i) {
    Bone& bone = skeleton->bones[i];
    uint32_t unused = 0, nameLength = 0;
    if (!r.read(&bone.translation, 12) || !r.read(bone.rotation, 16) || !r.read(bone.offsetMatrix.m, 64) ||
        !r.u32(unused) || !r.i32(bone.parent) || !r.u32(nameLength))
      return ended(r, "bone " + std::to_string(i));
    // The name length is checked against the bytes left before resizing, so the read that follows
    // cannot fail and its result is not tested.
    if (nameLength > r.left()) return ended(r, "the name of bone " + std::to_string(i));
    bone.name.resize(nameLength);
    r.read(bone.name.data(), nameLength);
    bone.ordinal = i;
    // The parent must be -1 or lie in [0, boneCount): with 3 bones, a parent of 3 or -2 is
    // refused. A parent may come later in the file than its child.
    if (bone.parent != -1 && (bone.parent < 0 || (uint32_t)bone.parent >= out.boneCount))
      return "bone " + std::to_string(i) + " names parent " + std::to_string(bone.parent) + " of " +
             std::to_string(out.boneCount) + " bones";
    matrix4Inverse(bone.offsetMatrix, bone.inverseOffsetMatrix);
  }
  // Every bone must lead up to a root: bones that are each other's parents
  // (or any longer loop) are reached from no root, so the animation could
  // never move them, and a walk up their parents would never end.
  for (uint32_t i = 0; i < out.boneCount; ++i) {
    int32_t at = (int32_t)i;
    // A chain without a loop reaches -1 within boneCount steps. Bones 0 and 1 naming each other go
    // 0, 1, 0, 1, … and with 2 bones the walk stops with an error once steps reaches 3.
    for (uint32_t steps = 0; at != -1; ++steps) {
      if (steps > out.boneCount)
        return "bone " + std::to_string(i) + " is its own ancestor: its parents (bone " +
               std::to_string(skeleton->bones[i].parent) + " and on) go round in a loop";
      at = skeleton->bones[(size_t)at].parent;
    }
  }
  // Linked once the list is complete, so that a parent later in the file
  // gets its children all the same.
  for (Bone& bone : skeleton->bones) {
    // The pointers stay valid because bones is not resized after this point.
    if (bone.parent == -1)
      skeleton->roots.push_back(&bone);
    else
      skeleton->bones[bone.parent].children.push_back(&bone);
  }
  return {};
}

// Each animation record is a name length, the name (read and thrown away, since every animation is
// named animationName), an ignored word, and a track count that must equal boneCount. Per track
// follow a key count and that many 32-byte KeyFrames, copied straight into memory.
std::string readAnimations(Reader& r, const std::string& animationName, MeshFileData& out) {
  uint32_t animationCount = 0;
  if (!r.u32(animationCount)) return ended(r, "the animation count");
  if (animationCount == 0) return "a skinned mesh with bones has no animation";
  // 12 is the fixed part of an animation record, so the count cannot exceed what the remaining
  // bytes could hold.
  if (!fits(r, animationCount, 12)) return ended(r, "the animations");
  for (uint32_t a = 0; a < animationCount; ++a) {
    const std::string which = "animation " + std::to_string(a);
    uint32_t nameLength = 0, unused = 0, trackCount = 0;
    if (!r.u32(nameLength)) return ended(r, which);
    if (nameLength > r.left()) return ended(r, "the name of " + which);
    std::vector<uint8_t> discarded(nameLength);
    r.read(discarded.data(), nameLength);
    if (!r.u32(unused) || !r.u32(trackCount)) return ended(r, which);
    if (trackCount != out.boneCount)
      return which + " has " + std::to_string(trackCount) + " tracks for " + std::to_string(out.boneCount) +
             " bones";
    auto animation = new Animation;
    // It is pushed into out before its tracks are read, so a failure part-way through leaves it
    // owned by out.
    out.animations.emplace_back().reset(animation);
    animation->name = animationName;
    if (!fits(r, trackCount, 4)) return ended(r, "the tracks of " + which);
    animation->tracks.resize(trackCount);
    for (uint32_t t = 0; t < trackCount; ++t) {
      uint32_t keyCount = 0;
      if (!r.u32(keyCount)) return ended(r, "track " + std::to_string(t) + " of " + which);
      if (keyCount == 0) return "track " + std::to_string(t) + " of " + which + " has no keys";
      if (!fits(r, keyCount, sizeof(KeyFrame))) return ended(r, "the keys of track " + std::to_string(t) + " of " + which);
      animation->tracks[t].resize(keyCount);
      r.read(animation->tracks[t].data(), keyCount * sizeof(KeyFrame));
      // Equal times are fine (the later key wins); falling ones, or a time
      // that is no number, would make the pose between them meaningless.
      const std::vector<KeyFrame>& keys = animation->tracks[t];
      // Key times 0, 0.5, 0.5, 1 pass; 0, 1, 0.5 fail at key 2; a NaN time fails at its own index.
      for (uint32_t k = 0; k < keyCount; ++k)
        if (!std::isfinite(keys[k].time) || (k > 0 && keys[k].time < keys[k - 1].time))
          return "the key times of track " + std::to_string(t) + " of " + which + " fall at key " + std::to_string(k);
    }
    // Both back() calls have something to return: trackCount equals boneCount, which is above zero
    // here, and every track holds a key.
    animation->length = animation->tracks.back().back().time;
  }
  return {};
}

}  // namespace

// Types 0 and 2 end after the indices. Bytes after the last record read are never looked at.
std::string parseMeshFile(const std::vector<uint8_t>& bytes, const std::string& animationName, MeshFileData& out) {
  out = MeshFileData{};
  Reader r(bytes);
  if (!r.u32(out.vertexType) || !r.u32(out.vertexCount) || !r.u32(out.indexCount)) return ended(r, "the header");
  uint32_t stride = 0;
  switch (out.vertexType) {
    case 0: stride = 56; break;
    case 1: stride = 76; break;
    case 2: stride = 32; break;
    default: return "unknown vertex type " + std::to_string(out.vertexType);
  }
  // Nothing could be drawn of such a mesh, and the device takes no empty buffer.
  if (out.vertexCount == 0) return "the mesh has no vertices";
  if (out.indexCount == 0) return "the mesh has no indices";
  if (out.indexCount % 3 != 0) return "the index count " + std::to_string(out.indexCount) + " is not a whole number of triangles";
  if (!fits(r, out.vertexCount, stride)) return ended(r, "the vertices");
  out.vertices.resize((size_t)out.vertexCount * stride);
  r.read(out.vertices.data(), out.vertices.size());
  if (!fits(r, out.indexCount, 4)) return ended(r, "the indices");
  out.indices.resize(out.indexCount);
  r.read(out.indices.data(), (size_t)out.indexCount * 4);
  for (uint32_t i = 0; i < out.indexCount; ++i)
    if (out.indices[i] >= out.vertexCount)
      return "index " + std::to_string(i) + " names vertex " + std::to_string(out.indices[i]) + " of " +
             std::to_string(out.vertexCount);
  // Type 1 is the 76-byte skinned layout, whose four bytes at offset 56 are the vertex's blend
  // indices.
  if (out.vertexType == 1) {
    if (!r.u32(out.boneCount)) return ended(r, "the bone count");
    if (out.boneCount > kMaxMeshBones)
      return std::to_string(out.boneCount) + " bones, more than the " + std::to_string(kMaxMeshBones) +
             " the skinning takes";
    // Every blend index must name a bone. Without bones the mesh is drawn
    // as stored, through one identity bone, so every index must be 0.
    const uint32_t bonesNamed = out.boneCount > 0 ? out.boneCount : 1;
    for (uint32_t v = 0; v < out.vertexCount; ++v)
      for (int k = 0; k < 4; ++k) {
        // Vertex 2 reads its indices from bytes 208 to 211 (2×76+56). With 5 bones, an index of 5
        // is refused.
        const uint8_t index = out.vertices[(size_t)v * 76 + 56 + k];
        if (index >= bonesNamed)
          return "vertex " + std::to_string(v) + " blends bone " + std::to_string(index) + " of " +
                 std::to_string(bonesNamed);
      }
    // A skinned file with zero bones ends here, with no skeleton and no animations.
    if (out.boneCount > 0) {
      if (std::string error = readBones(r, out); !error.empty()) return error;
      if (std::string error = readAnimations(r, animationName, out); !error.empty()) return error;
    }
  }
  return {};
}

// This expects data from a successful parse. It moves the animation list out of data, leaving it
// empty. A skeleton implies at least one animation, because readAnimations refuses a count of 0,
// so back() has an element.
std::unique_ptr<AnimationController> makeAnimationController(MeshFileData& data) {
  if (!data.skeleton) return nullptr;
  auto controller = std::make_unique<AnimationController>();
  controller->skeleton = data.skeleton;
  controller->keyIndex.assign(data.boneCount, 0);
  controller->boneMatrices.assign(data.boneCount, Matrix4::identity());
  controller->animations = std::move(data.animations);
  controller->current = controller->animations.back();
  return controller;
}

// "./assets/mesh/knight_walk_01.bin" gives the animation "knight_walk" and the mesh "knight";
// "knight.bin" gives "knight" for both.
MeshNames meshNamesFromFile(const std::string& path) {
  FilePath file(path);
  std::string fileName = file.getName();
  if (!file.getExtension().empty()) fileName += "." + file.getExtension();
  MeshNames names;
  const size_t last = fileName.rfind('_');
  names.animation = last == std::string::npos ? file.getName() : fileName.substr(0, last);
  const size_t first = names.animation.find('_');
  names.mesh = first == std::string::npos ? names.animation : names.animation.substr(0, first);
  return names;
}

}  // namespace Thornwick
