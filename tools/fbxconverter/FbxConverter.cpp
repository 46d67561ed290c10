// fbxconverter MODEL OUTPUT.bin
//
// Reads a model with assimp and writes it as an engine mesh file. Every
// mesh of the model's scene is placed by its node's transform and joined
// into one static mesh (56-byte vertices: position, normal, texture
// coordinates, tangent, binormal; 32-bit indices of a triangle list).
//
// - Texture coordinates are flipped so that v = 0 is the top of the
//   texture, as the engine's textures are stored; winding and handedness are
//   kept (front faces counter-clockwise, which the mesh pass keeps).
// - Missing normals are generated, missing texture coordinates read 0, and
//   tangents come from the texture coordinates.
// - The file is written under a temporary name and then renamed, so that a
//   game reading OUTPUT while the conversion runs finds the old file or the
//   new one, never half of one.
// Exit status 0 on success; 1 with a line on stderr otherwise.
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct StaticVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float tangent[3];
  float binormal[3];
};
static_assert(sizeof(StaticVertex) == 56, "the static vertex record is 56 bytes");

void put(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  put(out, bytes, 4);
}

void putFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  putU32(out, bits);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fbxconverter MODEL OUTPUT.bin\n");
    return 1;
  }
  const std::string input = argv[1], output = argv[2];

  Assimp::Importer importer;
  // Pre-transforming bakes every node's transform into its meshes.
  const aiScene* scene = importer.ReadFile(
      input, aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace |
                 aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices | aiProcess_FlipUVs |
                 aiProcess_SortByPType | aiProcess_ValidateDataStructure);
  if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
    std::fprintf(stderr, "fbxconverter: %s: %s\n", input.c_str(), importer.GetErrorString());
    return 1;
  }

  std::vector<StaticVertex> vertices;
  std::vector<uint32_t> indices;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;  // points and lines
    const uint32_t base = (uint32_t)vertices.size();
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      StaticVertex out{};
      const aiVector3D& p = mesh->mVertices[v];
      out.position[0] = p.x, out.position[1] = p.y, out.position[2] = p.z;
      if (mesh->HasNormals()) {
        const aiVector3D& n = mesh->mNormals[v];
        out.normal[0] = n.x, out.normal[1] = n.y, out.normal[2] = n.z;
      }
      if (mesh->HasTextureCoords(0)) {
        out.uv[0] = mesh->mTextureCoords[0][v].x;
        out.uv[1] = mesh->mTextureCoords[0][v].y;
      }
      if (mesh->HasTangentsAndBitangents()) {
        const aiVector3D& t = mesh->mTangents[v];
        const aiVector3D& b = mesh->mBitangents[v];
        out.tangent[0] = t.x, out.tangent[1] = t.y, out.tangent[2] = t.z;
        out.binormal[0] = b.x, out.binormal[1] = b.y, out.binormal[2] = b.z;
      }
      vertices.push_back(out);
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      for (int k = 0; k < 3; ++k) indices.push_back(base + face.mIndices[k]);
    }
  }
  if (indices.empty()) {
    std::fprintf(stderr, "fbxconverter: %s: the model has no triangles\n", input.c_str());
    return 1;
  }

  std::vector<uint8_t> bytes;
  putU32(bytes, 0);  // static
  putU32(bytes, (uint32_t)vertices.size());
  putU32(bytes, (uint32_t)indices.size());
  for (const StaticVertex& v : vertices) {
    for (float f : v.position) putFloat(bytes, f);
    for (float f : v.normal) putFloat(bytes, f);
    for (float f : v.uv) putFloat(bytes, f);
    for (float f : v.tangent) putFloat(bytes, f);
    for (float f : v.binormal) putFloat(bytes, f);
  }
  for (uint32_t i : indices) putU32(bytes, i);

  const std::string partial = output + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!out) {
      std::fprintf(stderr, "fbxconverter: %s could not be written\n", partial.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, output, error);
  if (error) {
    std::filesystem::remove(partial, error);
    std::fprintf(stderr, "fbxconverter: %s could not be written\n", output.c_str());
    return 1;
  }
  return 0;
}
