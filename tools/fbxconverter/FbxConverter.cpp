// fbxconverter MODEL OUTPUT.bin
// fbxconverter MODEL FOLDER/MESH.txt
//
// Reads a model with assimp (glTF, FBX, OBJ, Collada, ...) and writes it in
// the engine's mesh format (MeshConvert.h says how a scene becomes a mesh).
//
// - OUTPUT.bin: one mesh file. A model without bones or animations is a
//   static mesh; a rigged or animated one is a skinned mesh holding its
//   first clip (its rest pose when it has none). The engine converts models
//   this way, so a warning names the clips left out.
// - MESH.txt: a mesh list for a rigged or animated model, as models with
//   several animations are loaded: one skinned file per clip (a rig without
//   animations has one, its rest pose "rest"), named
//   MESH_<clip>_0.bin (so the engine names the mesh MESH and the animation
//   MESH_<clip>), beside the list, which names them in the model's order.
//   MESH is the mesh's name and so holds no "_". The engine draws the mesh
//   of a list's first file and takes only the clip from the others, so only
//   the first holds the whole mesh; the others hold the skeleton and their
//   clip over one point (a single, empty triangle), which keeps a model of
//   many clips small.
//
// Texture coordinates are flipped so that v = 0 is the top of the texture,
// as the engine's textures are stored; winding and handedness are kept
// (front faces counter-clockwise, which the mesh pass keeps). Missing
// normals are generated, missing texture coordinates read 0, and tangents
// come from the texture coordinates.
//
// Every file is written under a temporary name and then renamed, so that a
// game reading one while the conversion runs finds the old file or the new
// one, never half of one; the list is written last.
// Exit status 0 on success; 1 with a line on stderr otherwise, naming the
// file and why. Warnings (what the engine's format cannot keep) go to stderr
// too; a conversion that loses nothing prints nothing.
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/fbxconverter/MeshConvert.h"
#include "tools/fbxconverter/ModelReader.h"

using namespace fbxconverter;

namespace {

constexpr unsigned kCommonSteps = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace |
                                  aiProcess_JoinIdenticalVertices | aiProcess_FlipUVs | aiProcess_SortByPType |
                                  aiProcess_ValidateDataStructure;

int fail(const std::string& text) {
  std::fprintf(stderr, "fbxconverter: %s\n", text.c_str());
  return 1;
}

bool writeWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    const int opened = errno;
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!out.flush()) {
      const int why = out.is_open() ? errno : opened;
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      error = path.string() + " could not be written (" + std::strerror(why) + ")";
      return false;
    }
  }
  std::error_code failure;
  std::filesystem::rename(partial, path, failure);
  if (failure) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    error = path.string() + " could not be written (" + failure.message() + ")";
    return false;
  }
  return true;
}

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fbxconverter MODEL OUTPUT.bin\n       fbxconverter MODEL FOLDER/MESH.txt\n");
    return 1;
  }
  const std::string input = argv[1];
  const std::filesystem::path output = argv[2];
  const bool list = output.extension() == ".txt";

  Assimp::Importer importer;
  // FBX pivots fold into their nodes' transforms, or every pivot would
  // stand as a helper node of its own between two bones.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  std::string reason;
  const aiScene* scene = readModel(importer, input, kCommonSteps, reason);
  if (!scene) return fail(input + ": " + reason);
  if (!needsSkeleton(*scene)) {
    if (list)
      return fail(input + ": the model has no skeleton or animation to list; convert it to one .bin file "
                          "(fbxconverter MODEL OUT.bin)");
    // Pre-transforming bakes every node's transform into its meshes.
    scene = readModel(importer, input, kCommonSteps | aiProcess_PreTransformVertices, reason);
    if (!scene) return fail(input + ": " + reason);
  }

  Model model;
  if (std::string error = convertScene(*scene, model); !error.empty()) return fail(input + ": " + error);
  for (const std::string& warning : model.warnings)
    std::fprintf(stderr, "fbxconverter: warning: %s: %s\n", input.c_str(), warning.c_str());

  std::string error;
  if (!list) {
    if (!writeWhole(output, model.skinned ? skinnedFile(model, model.clips.front()) : staticFile(model), error))
      return fail(error);
    if (model.clips.size() > 1) {
      std::string left;
      for (size_t c = 1; c < model.clips.size(); ++c) left += (c > 1 ? ", " : "") + inQuotes(model.clips[c].name);
      std::fprintf(stderr,
                   "fbxconverter: warning: %s: one .bin file holds one clip: %s is kept, %s left out; a mesh list "
                   "(fbxconverter MODEL FOLDER/MESH.txt) keeps every clip\n",
                   input.c_str(), inQuotes(model.clips.front().name).c_str(), left.c_str());
    }
    return 0;
  }

  const std::string mesh = output.stem().string();
  if (mesh.empty() || mesh.find('_') != std::string::npos)
    return fail(output.string() + ": the list's name is the mesh's name, which cannot be empty or hold \"_\"");
  // The engine takes the mesh from a list's first file and only the clip
  // from the others, so those carry the skeleton over a single point.
  Model clipOnly = model;
  clipOnly.vertices.resize(1);
  clipOnly.indices = {0, 0, 0};
  std::string text;
  for (size_t c = 0; c < model.clips.size(); ++c) {
    const Clip& clip = model.clips[c];
    const std::string name = mesh + "_" + clip.name + "_0.bin";
    if (!writeWhole(output.parent_path() / name, skinnedFile(c == 0 ? model : clipOnly, clip), error)) return fail(error);
    text += name + "\n";
  }
  return writeWhole(output, std::vector<uint8_t>(text.begin(), text.end()), error) ? 0 : fail(error);
}
