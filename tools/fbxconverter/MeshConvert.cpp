/*
 * Turns an assimp scene into the engine's Model and then into file bytes. convertScene picks the
 * path: a scene with no skin bones and no animation channels goes to convertStatic, which copies
 * triangle meshes as they stand; any other goes through SkinnedBuilder. Its build runs in a fixed
 * order: collect nodes, choose bones, place rest poses, bind skins, fill missing offsets, sample
 * clips, emit vertices. Each step reads the bones, offsets and clips that the earlier steps left
 * in its members. staticFile and skinnedFile then write a Model as little-endian 32-bit words; the
 * skinned form adds the bones and one clip.
 */
#include "tools/fbxconverter/MeshConvert.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

namespace fbxconverter {

namespace {

// Returned by both the static and the skinned path when, after points and lines are skipped, no
// index was emitted.
const char* const kNoTriangles = "the model has no triangles (only points or lines)";

// assimp's matrices are for column vectors (translation in a4, b4, c4).
using Matrix = aiMatrix4x4;

// A transform with no scale, the only kind the engine's bones carry. Every rest pose and key is
// kept in this form.
struct Rigid {
  aiVector3D translation;
  aiQuaternion rotation;
};

// Unit scale, so the result is rotation then translation, with the translation in a4, b4, c4.
Matrix toMatrix(const Rigid& r) { return Matrix(aiVector3D(1, 1, 1), r.rotation, r.translation); }

// Walks up to the root, multiplying each parent on the left, so the result is root * … * parent *
// node and maps the node's space to scene space. A null node gives the identity, which is what a
// root bone's parent yields at the top of the scene.
Matrix globalOf(const aiNode* node) {
  Matrix m;
  for (; node; node = node->mParent) m = node->mTransformation * m;
  return m;
}

// Each axis must lie within the tolerance of 1: (1.0005, 1, 0.9995) passes, (1.01, 1, 1) does not.
bool nearlyOne(const aiVector3D& s, float tolerance = 1e-3f) {
  return std::fabs(s.x - 1) <= tolerance && std::fabs(s.y - 1) <= tolerance && std::fabs(s.z - 1) <= tolerance;
}

// A matrix times a 3D vector in assimp applies the translation too, so this moves points, unlike
// transformDirection.
aiVector3D transformPoint(const Matrix& m, const aiVector3D& p) { return m * p; }

// Uses only the 3×3 part, so translation is ignored, and rescales to unit length. A zero vector is
// returned unchanged rather than divided by zero.
aiVector3D transformDirection(const aiMatrix3x3& m, const aiVector3D& d) {
  aiVector3D out = m * d;
  const float length = out.Length();
  return length > 0 ? out / length : out;
}

// Reads the 16 floats as one array, since aiMatrix4x4 keeps a1 through d4 in a row. The tolerance
// grows with the magnitude of a's entry: 1e-4 for entries up to 1, and 0.02 for an entry of 200.
bool sameMatrix(const Matrix& a, const Matrix& b) {
  const float* pa = &a.a1;
  const float* pb = &b.a1;
  for (int i = 0; i < 16; ++i)
    if (std::fabs(pa[i] - pb[i]) > 1e-4f * std::max(1.0f, std::fabs(pa[i]))) return false;
  return true;
}

// Row by row for row vectors: the transpose of a column-vector matrix.
void storeRowVector(const Matrix& m, float out[16]) {
  // The translation a4, b4, c4 lands in out[12..14], the fourth row of the row-vector form.
  const float rows[4][4] = {{m.a1, m.b1, m.c1, m.d1}, {m.a2, m.b2, m.c2, m.d2}, {m.a3, m.b3, m.c3, m.d3}, {m.a4, m.b4, m.c4, m.d4}};
  std::memcpy(out, rows, sizeof rows);
}

// Keys must be in ascending time order. A time before the first key or after the last takes that
// key's value. Otherwise the value is blended linearly between the two bracketing keys: keys x=0
// at tick 0 and x=4 at tick 10 give x=1 at tick 2.5. Two keys at one time give u=1, the later key.
// With no keys the rest value is returned.
aiVector3D samplePosition(const aiVectorKey* keys, unsigned count, double time, const aiVector3D& otherwise) {
  if (count == 0) return otherwise;
  if (time <= keys[0].mTime) return keys[0].mValue;
  for (unsigned k = 0; k + 1 < count; ++k)
    if (time <= keys[k + 1].mTime) {
      const double span = keys[k + 1].mTime - keys[k].mTime;
      const float u = span > 0 ? (float)((time - keys[k].mTime) / span) : 1.0f;
      return keys[k].mValue + (keys[k + 1].mValue - keys[k].mValue) * u;
    }
  return keys[count - 1].mValue;
}

aiQuaternion sampleRotation(const aiQuatKey* keys, unsigned count, double time, const aiQuaternion& otherwise) {
  if (count == 0) return otherwise;
  // Starts as the last key, so a time past every key falls out of the loop holding it.
  aiQuaternion out = keys[count - 1].mValue;
  if (time <= keys[0].mTime) {
    out = keys[0].mValue;
  } else {
    for (unsigned k = 0; k + 1 < count; ++k)
      if (time <= keys[k + 1].mTime) {
        const double span = keys[k + 1].mTime - keys[k].mTime;
        const float u = span > 0 ? (float)((time - keys[k].mTime) / span) : 1.0f;
        // Spherical blend between the bracketing keys, with the same u as samplePosition.
        aiQuaternion::Interpolate(out, keys[k].mValue, keys[k + 1].mValue, u);
        break;
      }
  }
  // Normalized so that the slerp's rounding never leaves a scaled quaternion in a key.
  return out.Normalize();
}

// The quaternion is stored as x, y, z, w. sameKey and rotationAngle compare keys in this order.
void storeKey(Key& key, float time, const Rigid& r) {
  key.time = time;
  key.translation[0] = r.translation.x, key.translation[1] = r.translation.y, key.translation[2] = r.translation.z;
  key.rotation[0] = r.rotation.x, key.rotation[1] = r.rotation.y, key.rotation[2] = r.rotation.z,
  key.rotation[3] = r.rotation.w;
}

// What the skeleton keeps of each bone node.
struct BoneNode {
  // The scene node the bone stands for. The still bone added later uses the scene's root node.
  const aiNode* node = nullptr;
  std::string name;
  // Index of the nearest chosen ancestor in `bones`, or -1 for a root. Parents always come before
  // their children, because bones are created in `order`.
  int32_t parent = -1;
  // For a root: the rigid part of the transform of the nodes above it, and
  // their uniform scale, which applies to its whole tree.
  Rigid above;
  // Mean of the scale above a root. Its whole tree's translations are multiplied by it in
  // engineLocal.
  float scale = 1;
  Rigid rest;          // local, as the engine keeps it
  Matrix restGlobal;   // rigid, in model space
  // Maps the shared mesh space into the bone's space. hasOffset stays false until a skin binds the
  // bone or build derives the offset from the rest pose.
  Matrix offset;       // column-vector form
  bool hasOffset = false;
};

// Builds a skinned Model from a scene. It keeps its node lookups, bone list and per-mesh spaces in
// members that the stages of build fill in turn.
class SkinnedBuilder {
 public:
  SkinnedBuilder(const aiScene& scene, Model& out) : scene(scene), out(out) {}

  // Each stage relies on the one before it: placeBones needs parents resolved by chooseBones, and
  // binding needs root scales from placeBones.
  std::string build() {
    collectNodes(scene.mRootNode);
    if (std::string e = chooseBones(); !e.empty()) return e;
    placeBones();
    if (std::string e = bindSkinnedMeshes(); !e.empty()) return e;
    // A bone that no skin bound gets the inverse of its rest global, so at rest it maps to the
    // identity.
    for (BoneNode& b : bones)
      if (!b.hasOffset) {
        b.offset = b.restGlobal;
        b.offset.Inverse();
        b.hasOffset = true;
      }
    // The clips come first: a mesh that no bone is above needs a bone that
    // no clip moves.
    if (std::string e = buildClips(); !e.empty()) return e;
    // With no animations, the model gets a single "rest" clip of one key per bone.
    if (out.clips.empty()) out.clips.push_back(restClip());
    // Emitting may add a still bone through boneFollowed, so the bones are copied to `out` only
    // afterwards.
    emitVertices(scene.mRootNode);
    if (out.indices.empty()) return kNoTriangles;
    out.bones.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
      Bone& o = out.bones[i];
      o.name = bones[i].name;
      o.parent = bones[i].parent;
      Key k;
      storeKey(k, 0, bones[i].rest);
      std::memcpy(o.translation, k.translation, sizeof o.translation);
      std::memcpy(o.rotation, k.rotation, sizeof o.rotation);
      // Written transposed, in the row-vector form the engine reads.
      storeRowVector(bones[i].offset, o.offset);
    }
    out.skinned = true;
    return {};
  }

 private:
  // Pre-order traversal, so `order` lists every parent before its children. byName is a multimap
  // so that nodes sharing a name can be detected later.
  void collectNodes(const aiNode* node) {
    order.push_back(node);
    byName.emplace(node->mName.C_Str(), node);
    for (unsigned c = 0; c < node->mNumChildren; ++c) collectNodes(node->mChildren[c]);
  }

  // Fails when no node or more than one node bears the name; otherwise returns the node through
  // `node`.
  std::string nodeNamed(const std::string& name, const aiNode*& node, const std::string& who) {
    const auto count = byName.count(name);
    if (count == 0) return who + " names the node \"" + name + "\", which is not in the scene";
    if (count > 1) return "the bone name \"" + name + "\" is borne by " + std::to_string(count) + " nodes";
    node = byName.find(name)->second;
    return {};
  }

  // Seeds are the nodes named by any skin bone or animation channel. A name that matches no node,
  // or several, ends the conversion with an error.
  std::string chooseBones() {
    std::set<const aiNode*> seeds;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
      const aiMesh* mesh = scene.mMeshes[m];
      for (unsigned b = 0; b < mesh->mNumBones; ++b) {
        const aiNode* node = nullptr;
        if (std::string e = nodeNamed(mesh->mBones[b]->mName.C_Str(), node, "the skin of mesh " + std::to_string(m));
            !e.empty())
          return e;
        seeds.insert(node);
      }
    }
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
      for (unsigned c = 0; c < scene.mAnimations[a]->mNumChannels; ++c) {
        const aiNode* node = nullptr;
        if (std::string e = nodeNamed(scene.mAnimations[a]->mChannels[c]->mNodeName.C_Str(), node,
                                      "animation " + std::to_string(a));
            !e.empty())
          return e;
        seeds.insert(node);
      }
    chosen = seeds;
    // The nodes between two bones carry the chain from one to the other.
    for (const aiNode* seed : seeds) {
      std::vector<const aiNode*> between;
      for (const aiNode* up = seed->mParent; up; up = up->mParent) {
        if (seeds.count(up)) {
          chosen.insert(between.begin(), between.end());
          break;
        }
        between.push_back(up);
      }
    }
    // End points below bones: `order` lists parents first.
    for (const aiNode* node : order)
      if (!chosen.count(node) && node->mParent && chosen.count(node->mParent) && node->mNumMeshes == 0)
        chosen.insert(node);

    // A bone's parent is the nearest chosen ancestor. It is already in `index`, since ancestors
    // precede it in `order`.
    std::map<const aiNode*, int32_t> index;
    for (const aiNode* node : order)
      if (chosen.count(node)) {
        BoneNode b;
        b.node = node;
        for (const aiNode* up = node->mParent; up; up = up->mParent)
          if (auto it = index.find(up); it != index.end()) {
            b.parent = it->second;
            break;
          }
        b.name = node->mName.C_Str();
        index[node] = (int32_t)bones.size();
        bones.push_back(b);
      }
    boneIndex = index;
    if (bones.size() > kMaxBones)
      return "the skeleton has " + std::to_string(bones.size()) + " bones, more than the " + std::to_string(kMaxBones) +
             " the engine's skinning takes";
    // nodeNamed checked only the seeds' names; this check also covers the bones added as links and
    // end points.
    std::set<std::string> names;
    for (const BoneNode& b : bones)
      if (!names.insert(b.node->mName.C_Str()).second)
        return "the bone name \"" + std::string(b.node->mName.C_Str()) + "\" is borne by more than one node";
    return {};
  }

  // Drops repeated texts, so a warning raised once per vertex or key shows only once.
  void warn(const std::string& text) {
    if (std::find(out.warnings.begin(), out.warnings.end(), text) == out.warnings.end()) out.warnings.push_back(text);
  }

  // The engine's rigid local transform of bone `b` from a local (t, q).
  Rigid engineLocal(const BoneNode& b, const aiVector3D& t, const aiQuaternion& q) const {
    const float s = rootOf(b).scale;
    if (b.parent >= 0) return {t * s, q};
    return {b.above.translation + b.above.rotation.Rotate(t * s), (b.above.rotation * q).Normalize()};
  }

  // Follows the parent indices up to the bone whose parent is -1.
  const BoneNode& rootOf(const BoneNode& b) const {
    const BoneNode* r = &b;
    while (r->parent >= 0) r = &bones[r->parent];
    return *r;
  }

  // Relies on parents being placed before children, since restGlobal multiplies the parent's
  // restGlobal already computed.
  void placeBones() {
    for (BoneNode& b : bones) {
      const std::string name = b.node->mName.C_Str();
      if (b.parent < 0) {
        aiVector3D scale, position;
        aiQuaternion rotation;
        // The parent chain of a root is decomposed. Its rotation and position become `above`, and
        // its scale, averaged over the axes, becomes the tree's scale.
        globalOf(b.node->mParent).Decompose(scale, rotation, position);
        b.above = {position, rotation.Normalize()};
        b.scale = (scale.x + scale.y + scale.z) / 3;
        if (std::fabs(scale.x - scale.y) > 1e-3f * b.scale || std::fabs(scale.x - scale.z) > 1e-3f * b.scale)
          warn("the scale above bone \"" + name + "\" is not the same along every axis; its mean is kept");
      }
      aiVector3D scale, position;
      aiQuaternion rotation;
      b.node->mTransformation.Decompose(scale, rotation, position);
      // The node's own scale is dropped with a warning; only its rotation and position enter the
      // rest pose.
      if (!nearlyOne(scale)) warn("the scale of bone \"" + name + "\" is not kept (the engine's bones carry none)");
      b.rest = engineLocal(b, position, rotation.Normalize());
      b.restGlobal = toMatrix(b.rest);
      // restGlobal is rigid and in model space, so a bone's default offset is a plain inverse with
      // no scale in it.
      if (b.parent >= 0) b.restGlobal = bones[b.parent].restGlobal * b.restGlobal;
    }
  }

  // Diagonal matrix of the root's mean scale with no translation. It applies the dropped uniform
  // scale to a skin's offsets.
  Matrix rootScaleMatrix(const BoneNode& b) const {
    const float s = rootOf(b).scale;
    Matrix m;
    m.a1 = m.b2 = m.c3 = s;
    return m;
  }

  // Each skinned mesh's vertices stay in its own space; the first mesh to
  // bind a bone gives its offset. A later mesh whose space differs (its
  // offsets differ from the earlier ones by one matrix) is carried into the
  // first one's space.
  std::string bindSkinnedMeshes() {
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
      const aiMesh* mesh = scene.mMeshes[m];
      // Skins without triangles are skipped here and in emitVertices alike, so they never bind
      // offsets or produce vertices.
      if (mesh->mNumBones == 0 || !(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
      Matrix into;  // this mesh's space to the shared one
      bool found = false;
      // The first bone already bound by an earlier skin gives `into` = offset_old⁻¹ · (S · this
      // mesh's offset). For the first skin nothing is bound, and `into` stays the identity.
      for (unsigned k = 0; k < mesh->mNumBones && !found; ++k) {
        // The at() lookup cannot miss, because every skin bone's node was made a seed in
        // chooseBones.
        const BoneNode& b = bones[boneIndex.at(byName.find(mesh->mBones[k]->mName.C_Str())->second)];
        if (b.hasOffset) {
          Matrix inverse = b.offset;
          inverse.Inverse();
          into = inverse * (rootScaleMatrix(b) * mesh->mBones[k]->mOffsetMatrix);
          found = true;
        }
      }
      Matrix back = into;
      back.Inverse();
      for (unsigned k = 0; k < mesh->mNumBones; ++k) {
        BoneNode& b = bones[boneIndex.at(byName.find(mesh->mBones[k]->mName.C_Str())->second)];
        // With `back` the inverse of `into`, the bone that gave `into` gets exactly its earlier
        // offset back. The others are expressed in the first skin's space.
        const Matrix offset = rootScaleMatrix(b) * mesh->mBones[k]->mOffsetMatrix * back;
        if (!b.hasOffset) {
          b.offset = offset;
          b.hasOffset = true;
        } else if (!sameMatrix(b.offset, offset)) {
          warn("mesh " + std::to_string(m) + " binds bone \"" + std::string(b.node->mName.C_Str()) +
               "\" otherwise than an earlier mesh; the earlier binding is kept");
        }
      }
      // The vertices of this skin are later carried by `into` in emitVertices.
      meshSpace[m] = into;
    }
    return {};
  }

  // The bone a mesh hung under `node` follows rigidly: the nearest bone at
  // or above the node; for a mesh outside the skeleton, a bone that stands
  // still, so that it stays where the scene shows it.
  int32_t boneFollowed(const aiNode* node, const aiMesh& mesh) {
    // The nearest bone at or above the mesh's node. Once a still bone exists, the scene's root
    // node maps to it, so this walk finds it too.
    for (const aiNode* up = node; up; up = up->mParent)
      if (auto it = boneIndex.find(up); it != boneIndex.end()) return it->second;
    if (const int32_t still = stillBone(); still >= 0) return still;
    warn("mesh \"" + std::string(mesh.mName.C_Str()) + "\" hangs under no bone, and the skeleton's " +
         std::to_string(kMaxBones) + " bones leave no room for one that stands still; it follows bone \"" + bones[0].name +
         "\" and moves with it");
    // Last resort when the skeleton is full: bone 0, named in the warning.
    return 0;
  }

  // Translations agree within 1e-5, scaled by the magnitude of b's entry. Rotations agree if
  // either q−q' or q+q' is within 1e-5 in every component.
  static bool sameKey(const Key& a, const Key& b) {
    for (int i = 0; i < 3; ++i)
      if (std::fabs(a.translation[i] - b.translation[i]) > 1e-5f * std::max(1.0f, std::fabs(b.translation[i]))) return false;
    float minus = 0, plus = 0;  // q and -q are one rotation
    for (int i = 0; i < 4; ++i) {
      minus = std::max(minus, std::fabs(a.rotation[i] - b.rotation[i]));
      plus = std::max(plus, std::fabs(a.rotation[i] + b.rotation[i]));
    }
    return std::min(minus, plus) <= 1e-5f;
  }

  // Whether bone `b` and every bone above it hold their rest poses in every
  // clip.
  bool standsStill(int32_t b) const {
    // Compares every key of every clip with the rest pose, for the bone and each ancestor. It
    // needs the clips in place, which is why build runs buildClips before emitVertices.
    for (; b >= 0; b = bones[b].parent) {
      Key rest;
      storeKey(rest, 0, bones[b].rest);
      for (const Clip& clip : out.clips)
        for (const Key& key : clip.tracks[b])
          if (!sameKey(key, rest)) return false;
    }
    return true;
  }

  // A bone that no clip moves: the first such bone of the skeleton, or else
  // a new root standing where the scene's root node does (the root node is
  // no bone here, or every mesh would hang under one). -1 when the skeleton
  // has neither such a bone nor room for one.
  int32_t stillBone() {
    // The result is cached in `still`, so every outside mesh shares one bone.
    if (still >= 0) return still;
    for (int32_t b = 0; b < (int32_t)bones.size(); ++b)
      if (standsStill(b)) return still = b;
    // The skeleton is full, so no bone can be added.
    if (bones.size() >= kMaxBones) return -1;
    BoneNode b;
    b.node = scene.mRootNode;
    b.name = scene.mRootNode->mName.length ? scene.mRootNode->mName.C_Str() : "Root";
    auto taken = [&](const std::string& name) {
      return std::any_of(bones.begin(), bones.end(), [&](const BoneNode& o) { return o.name == name; });
    };
    while (taken(b.name)) b.name += "_still";
    aiVector3D scale, position;
    aiQuaternion rotation;
    // Its scale stays in the vertices of the meshes that follow it.
    scene.mRootNode->mTransformation.Decompose(scale, rotation, position);
    b.rest = {position, rotation.Normalize()};
    b.restGlobal = toMatrix(b.rest);
    b.offset = b.restGlobal;
    b.offset.Inverse();
    b.hasOffset = true;
    still = (int32_t)bones.size();
    boneIndex[scene.mRootNode] = still;
    bones.push_back(b);
    // Adds the new bone's track to each clip, keeping every clip at one track per bone. Each track
    // holds its rest pose at 0 and at the clip's end, or a single key for a clip of zero length.
    for (Clip& clip : out.clips) {
      std::vector<Key> keys(clip.length > 0 ? 2 : 1);
      storeKey(keys.front(), 0, b.rest);
      storeKey(keys.back(), clip.length, b.rest);
      clip.tracks.push_back(keys);
    }
    return still;
  }

  // One rest key at time 0 for each bone, used when the scene has no animations.
  Clip restClip() const {
    Clip clip;
    clip.name = "rest";
    for (const BoneNode& b : bones) {
      Key key;
      storeKey(key, 0, b.rest);
      clip.tracks.push_back({key});
    }
    return clip;
  }

  // Visits every node, so a mesh placed under several nodes is considered at each of them.
  void emitVertices(const aiNode* node) {
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const unsigned m = node->mMeshes[i];
      const aiMesh* mesh = scene.mMeshes[m];
      if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;  // points and lines
      if (mesh->mNumBones > 0) {
        // A skin is drawn once, in the shared space from bindSkinnedMeshes.
        if (!emittedSkins.insert(m).second) continue;  // a skin is drawn once, wherever it is placed
        emitMesh(*mesh, meshSpace.at(m), -1, node);
      } else {
        const int32_t b = boneFollowed(node, *mesh);
        // Undoes where the bone's rest pose and offset would put the vertex.
        Matrix toBone = bones[b].restGlobal * bones[b].offset;
        toBone.Inverse();
        emitMesh(*mesh, toBone * globalOf(node), b, node);
      }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) emitVertices(node->mChildren[c]);
  }

  // `place` carries the mesh's vertices into the space the offsets expect;
  // `rigid` is the bone every vertex follows, or -1 for the mesh's skin.
  void emitMesh(const aiMesh& mesh, const Matrix& place, int32_t rigid, const aiNode* node) {
    // The index of this mesh's first vertex; face indices are shifted by it.
    const uint32_t base = (uint32_t)out.vertices.size();
    const aiMatrix3x3 along(place);
    aiMatrix3x3 normals = along;
    // Normals use the inverse transpose so that they stay perpendicular under non-uniform scale;
    // tangents use the plain matrix.
    normals.Inverse().Transpose();
    // Gathers each vertex's weights from the bone lists. Vertex ids outside the mesh are ignored.
    std::vector<std::vector<Influence>> influences(mesh.mNumVertices);
    if (rigid < 0)
      for (unsigned k = 0; k < mesh.mNumBones; ++k) {
        const aiBone* bone = mesh.mBones[k];
        const uint32_t index = (uint32_t)boneIndex.at(byName.find(bone->mName.C_Str())->second);
        for (unsigned w = 0; w < bone->mNumWeights; ++w)
          if (bone->mWeights[w].mVertexId < mesh.mNumVertices)
            influences[bone->mWeights[w].mVertexId].push_back({index, bone->mWeights[w].mWeight});
      }
    unsigned unweighted = 0, crowded = 0;
    float mostDropped = 0;
    int32_t unweightedBone = -1;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      Vertex out{};
      aiVector3D p = transformPoint(place, mesh.mVertices[v]);
      std::vector<Influence>& mine = influences[v];
      float dropped = 0;
      if (rigid >= 0) {
        mine = {{(uint32_t)rigid, 1.0f}};
      } else if (!limitInfluences(mine, &dropped)) {
        // A skinned vertex that no bone moves: it follows the bone the mesh
        // hangs under, from where the mesh shows it.
        ++unweighted;
        const int32_t b = unweightedBone = boneFollowed(node, mesh);
        Matrix toBone = bones[b].restGlobal * bones[b].offset;
        toBone.Inverse();
        p = toBone * p;
        mine = {{(uint32_t)b, 1.0f}};
      }
      if (dropped > 0) {
        ++crowded;
        mostDropped = std::max(mostDropped, dropped);
      }
      out.position[0] = p.x, out.position[1] = p.y, out.position[2] = p.z;
      if (mesh.HasNormals()) {
        const aiVector3D n = transformDirection(normals, mesh.mNormals[v]);
        out.normal[0] = n.x, out.normal[1] = n.y, out.normal[2] = n.z;
      }
      if (mesh.HasTextureCoords(0)) {
        out.uv[0] = mesh.mTextureCoords[0][v].x;
        out.uv[1] = mesh.mTextureCoords[0][v].y;
      }
      if (mesh.HasTangentsAndBitangents()) {
        const aiVector3D t = transformDirection(along, mesh.mTangents[v]);
        const aiVector3D b = transformDirection(along, mesh.mBitangents[v]);
        out.tangent[0] = t.x, out.tangent[1] = t.y, out.tangent[2] = t.z;
        out.binormal[0] = b.x, out.binormal[1] = b.y, out.binormal[2] = b.z;
      }
      // At most the number left by limitInfluences, or one for a rigid vertex. The remaining slots
      // keep the zeros from `Vertex out{}`.
      for (size_t k = 0; k < mine.size(); ++k) {
        out.bones[k] = (uint8_t)mine[k].bone;
        out.weights[k] = mine[k].weight;
      }
      // `this->` is needed because the local Vertex `out` hides the member Model.
      this->out.vertices.push_back(out);
    }
    if (unweighted)
      warn(std::to_string(unweighted) + " vertices of mesh \"" + std::string(mesh.mName.C_Str()) +
           "\" have no weights; they follow bone \"" + bones[unweightedBone].name + "\"");
    if (crowded) {
      char share[32];
      // %.2g prints a dropped share of 0.034 as "3.4%".
      std::snprintf(share, sizeof share, "%.2g%%", mostDropped * 100);
      warn(std::to_string(crowded) + " vertices of mesh \"" + std::string(mesh.mName.C_Str()) + "\" have more than " +
           std::to_string(kMaxInfluences) + " weights; each keeps its " + std::to_string(kMaxInfluences) +
           " strongest, scaled to sum 1 (at most " + share + " of a vertex's weight is left out)");
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      // Only three-index faces are kept, and each index is shifted by `base` into the shared
      // vertex list.
      if (face.mNumIndices != 3) continue;
      for (int k = 0; k < 3; ++k) out.indices.push_back(base + face.mIndices[k]);
    }
  }

  // Builds one clip per animation, with one track per bone in bone order.
  std::string buildClips() {
    std::set<std::string> names;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
      const aiAnimation& animation = *scene.mAnimations[a];
      Clip clip;
      clip.name = clipName(animation.mName.C_Str(), a);
      // Names are compared after clipName cleans them, so "A|Run" and "B|Run" clash as "Run".
      if (!names.insert(clip.name).second) return "two animations are both named \"" + clip.name + "\"";
      // A rate of 0 or less is read as 25 ticks per second.
      const double ticks = animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : 25.0;
      std::map<const aiNode*, const aiNodeAnim*> channels;
      double lastKey = 0;
      for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim* channel = animation.mChannels[c];
        // The find cannot miss, because chooseBones checked every channel's name.
        channels[byName.find(channel->mNodeName.C_Str())->second] = channel;
        if (channel->mNumPositionKeys) lastKey = std::max(lastKey, channel->mPositionKeys[channel->mNumPositionKeys - 1].mTime);
        if (channel->mNumRotationKeys) lastKey = std::max(lastKey, channel->mRotationKeys[channel->mNumRotationKeys - 1].mTime);
      }
      // Without a positive duration, the clip runs to its last position or rotation key. Scale
      // keys do not count, since they are not kept.
      double duration = animation.mDuration > 0 ? animation.mDuration : lastKey;
      if (!std::isfinite(duration) || duration < 0) return "animation \"" + clip.name + "\" has no usable length";
      // The length is in seconds: 50 ticks at 25 per second give 2.
      clip.length = (float)(duration / ticks);
      for (const BoneNode& b : bones) clip.tracks.push_back(track(b, channels, ticks, duration, clip));
      out.clips.push_back(std::move(clip));
    }
    return {};
  }

  // The rest pose comes from the node's own transform and fills in whatever the channel lacks.
  std::vector<Key> track(const BoneNode& b, const std::map<const aiNode*, const aiNodeAnim*>& channels, double ticks,
                         double duration, const Clip& clip) {
    aiVector3D restScale, restPosition;
    aiQuaternion restRotation;
    b.node->mTransformation.Decompose(restScale, restRotation, restPosition);
    // Tick times: 0, every key of the channel inside the clip, and the end.
    std::vector<double> times = {0, duration};
    const auto it = channels.find(b.node);
    const aiNodeAnim* channel = it == channels.end() ? nullptr : it->second;
    if (channel) {
      for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) times.push_back(channel->mPositionKeys[k].mTime);
      for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) times.push_back(channel->mRotationKeys[k].mTime);
      for (unsigned k = 0; k < channel->mNumScalingKeys; ++k)
        if (!nearlyOne(channel->mScalingKeys[k].mValue))
          warn("the scale keys of bone \"" + std::string(b.node->mName.C_Str()) + "\" in clip \"" + clip.name +
               "\" are not kept");
    }
    std::vector<float> seconds;
    for (double t : times) {
      // Times outside [0, duration] are skipped, and so is NaN, since the test is negated.
      if (!(t >= 0 && t <= duration)) continue;
      seconds.push_back((float)(t / ticks));
    }
    std::sort(seconds.begin(), seconds.end());
    // Duplicates are removed after conversion to seconds in float, so nearly equal ticks collapse
    // into one key.
    seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
    // Samples the channel at the tick time. A bone with no channel gets its rest pose at every
    // key.
    auto keyAt = [&](float time) {
      const double at = (double)time * ticks;
      aiVector3D t = restPosition;
      aiQuaternion q = restRotation.Normalize();
      if (channel) {
        t = samplePosition(channel->mPositionKeys, channel->mNumPositionKeys, at, t);
        q = sampleRotation(channel->mRotationKeys, channel->mNumRotationKeys, at, q);
      }
      Key key;
      storeKey(key, time, engineLocal(b, t, q));
      return key;
    };
    std::vector<Key> keys;
    for (size_t k = 0; k < seconds.size(); ++k) {
      Key key = keyAt(seconds[k]);
      // Between two of these times the source turns along one great arc at
      // an even pace; cut into pieces of at most kMaxKeyAngle, the engine's
      // linear blend keeps to that arc.
      if (!keys.empty()) {
        const Key from = keys.back();
        // The -1e-4 keeps an exact multiple from adding a piece. An arc 2.5 times kMaxKeyAngle
        // gives 3 pieces, with keys added at 1/3 and 2/3 of the interval.
        const int pieces = (int)std::ceil(rotationAngle(from, key) / kMaxKeyAngle - 1e-4f);
        for (int i = 1; i < pieces; ++i) {
          const float time = from.time + (key.time - from.time) * (float)i / (float)pieces;
          // Only times strictly between the two keys are added, so rounding cannot repeat or
          // reorder a time.
          if (time > keys.back().time && time < key.time) keys.push_back(keyAt(time));
        }
      }
      keys.push_back(key);
    }
    return keys;
  }

  // Degrees between the rotations of two keys, the short way round.
  static float rotationAngle(const Key& a, const Key& b) {
    double dot = 0;
    for (int i = 0; i < 4; ++i) dot += (double)a.rotation[i] * b.rotation[i];
    return (float)(2 * std::acos(std::min(1.0, std::fabs(dot))) * 180 / std::numbers::pi);
  }

  const aiScene& scene;
  Model& out;
  // Every node in pre-order, parents first.
  std::vector<const aiNode*> order;
  std::multimap<std::string, const aiNode*> byName;
  // The nodes that became bones; chooseBones orders them into `bones`.
  std::set<const aiNode*> chosen;
  std::vector<BoneNode> bones;
  // Scene node to bone index, including the scene's root node once a still bone is added.
  std::map<const aiNode*, int32_t> boneIndex;
  // Mesh index to its `into` matrix, for skins only.
  std::map<unsigned, Matrix> meshSpace;
  // Indices of skins already drawn, so a skin placed under several nodes is emitted once.
  std::set<unsigned> emittedSkins;
  int32_t still = -1;  // the bone of the meshes outside the skeleton, once chosen
};

// Positions, normals and tangents are copied without any node transform, so the meshes appear as
// the scene's vertices hold them.
std::string convertStatic(const aiScene& scene, Model& out) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;  // points and lines
    const uint32_t base = (uint32_t)out.vertices.size();
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      Vertex o{};
      const aiVector3D& p = mesh->mVertices[v];
      o.position[0] = p.x, o.position[1] = p.y, o.position[2] = p.z;
      if (mesh->HasNormals()) {
        const aiVector3D& n = mesh->mNormals[v];
        o.normal[0] = n.x, o.normal[1] = n.y, o.normal[2] = n.z;
      }
      if (mesh->HasTextureCoords(0)) {
        o.uv[0] = mesh->mTextureCoords[0][v].x;
        o.uv[1] = mesh->mTextureCoords[0][v].y;
      }
      if (mesh->HasTangentsAndBitangents()) {
        const aiVector3D& t = mesh->mTangents[v];
        const aiVector3D& b = mesh->mBitangents[v];
        o.tangent[0] = t.x, o.tangent[1] = t.y, o.tangent[2] = t.z;
        o.binormal[0] = b.x, o.binormal[1] = b.y, o.binormal[2] = b.z;
      }
      out.vertices.push_back(o);
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      for (int k = 0; k < 3; ++k) out.indices.push_back(base + face.mIndices[k]);
    }
  }
  if (out.indices.empty()) return kNoTriangles;
  return {};
}

// Little-endian, byte by byte, whatever the host's byte order.
void putU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Writes each float's bit pattern, copied out with memcpy.
void putFloats(std::vector<uint8_t>& out, const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    putU32(out, bits);
  }
}

// Type 0 is static and type 1 skinned. Each vertex holds 14 floats, and a skinned one adds 4 bone
// bytes and 4 weights: 56 or 76 bytes.
void putHeaderAndVertices(std::vector<uint8_t>& bytes, const Model& model, uint32_t type) {
  putU32(bytes, type);
  putU32(bytes, (uint32_t)model.vertices.size());
  putU32(bytes, (uint32_t)model.indices.size());
  for (const Vertex& v : model.vertices) {
    putFloats(bytes, v.position, 3);
    putFloats(bytes, v.normal, 3);
    putFloats(bytes, v.uv, 2);
    putFloats(bytes, v.tangent, 3);
    putFloats(bytes, v.binormal, 3);
    if (type == 1) {
      bytes.insert(bytes.end(), v.bones, v.bones + 4);
      putFloats(bytes, v.weights, 4);
    }
  }
  for (uint32_t i : model.indices) putU32(bytes, i);
}

}  // namespace

// True on any skin bone or any animation channel; an animation with no channels does not count.
bool needsSkeleton(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    if (scene.mMeshes[m]->mNumBones > 0) return true;
  for (unsigned a = 0; a < scene.mNumAnimations; ++a)
    if (scene.mAnimations[a]->mNumChannels > 0) return true;
  return false;
}

std::string convertScene(const aiScene& scene, Model& out) {
  // Cleared first, so no warning, bone or clip from an earlier call remains.
  out = Model{};
  if (!scene.mRootNode) return "the scene has no nodes";
  if (!needsSkeleton(scene)) return convertStatic(scene, out);
  return SkinnedBuilder(scene, out).build();
}

// Removes weights that are zero, negative or NaN. Sorts the rest strongest first, with ties broken
// by the lower bone. Keeps at most kMaxInfluences and scales them to sum 1. With a limit of 2,
// weights 0.6, 0.3, 0.1 become 0.667 and 0.333, and *dropped is 0.1. It returns false, with the
// list empty, when nothing positive is left.
bool limitInfluences(std::vector<Influence>& influences, float* dropped) {
  std::erase_if(influences, [](const Influence& i) { return !(i.weight > 0); });
  std::stable_sort(influences.begin(), influences.end(), [](const Influence& a, const Influence& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.bone < b.bone;
  });
  float total = 0;
  for (const Influence& i : influences) total += i.weight;
  if (influences.size() > kMaxInfluences) influences.resize(kMaxInfluences);
  float sum = 0;
  for (const Influence& i : influences) sum += i.weight;
  if (dropped) *dropped = total > 0 && sum < total ? (total - sum) / total : 0;
  if (!(sum > 0)) {
    influences.clear();
    return false;
  }
  for (Influence& i : influences) i.weight /= sum;
  return true;
}

// Keeps the text after the last '|' and turns any other character than letters, digits, '-' and
// '_' into '_': "Rig|Walk Cycle" becomes "Walk_Cycle". An empty name becomes "clip" plus the
// index, e.g. "clip3".
std::string clipName(const std::string& animationName, size_t index) {
  const size_t bar = animationName.rfind('|');
  std::string name = bar == std::string::npos ? animationName : animationName.substr(bar + 1);
  for (char& c : name)
    if (!(std::isalnum((unsigned char)c) || c == '-' || c == '_')) c = '_';
  if (name.empty()) name = "clip" + std::to_string(index);
  return name;
}

std::vector<uint8_t> staticFile(const Model& model) {
  std::vector<uint8_t> bytes;
  putHeaderAndVertices(bytes, model, 0);
  return bytes;
}

// After the vertices come the bone count and, for each bone, its rest transform, offset, index,
// parent (-1 written as 0xFFFFFFFF), and length-prefixed name. Then comes one clip, with its name,
// length and a track per bone.
std::vector<uint8_t> skinnedFile(const Model& model, const Clip& clip) {
  std::vector<uint8_t> bytes;
  putHeaderAndVertices(bytes, model, 1);
  putU32(bytes, (uint32_t)model.bones.size());
  for (size_t i = 0; i < model.bones.size(); ++i) {
    const Bone& b = model.bones[i];
    putFloats(bytes, b.translation, 3);
    putFloats(bytes, b.rotation, 4);
    putFloats(bytes, b.offset, 16);
    putU32(bytes, (uint32_t)i);
    putU32(bytes, (uint32_t)b.parent);
    putU32(bytes, (uint32_t)b.name.size());
    bytes.insert(bytes.end(), b.name.begin(), b.name.end());
  }
  // The clip count, which is always 1.
  putU32(bytes, 1);
  putU32(bytes, (uint32_t)clip.name.size());
  bytes.insert(bytes.end(), clip.name.begin(), clip.name.end());
  uint32_t lengthBits;
  std::memcpy(&lengthBits, &clip.length, 4);
  putU32(bytes, lengthBits);  // the reader takes the length from the keys
  putU32(bytes, (uint32_t)clip.tracks.size());
  for (const std::vector<Key>& track : clip.tracks) {
    putU32(bytes, (uint32_t)track.size());
    for (const Key& k : track) {
      putFloats(bytes, &k.time, 1);
      putFloats(bytes, k.translation, 3);
      putFloats(bytes, k.rotation, 4);
    }
  }
  return bytes;
}

}  // namespace fbxconverter
