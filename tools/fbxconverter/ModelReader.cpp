#include "tools/fbxconverter/ModelReader.h"

#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fbxconverter {

namespace {

// The refusal printed when assimp's reader crashes, made before the read:
// the handler only writes it out and ends the program.
std::string crashLine;

extern "C" void readerCrashed(int) {
  std::fwrite(crashLine.data(), 1, crashLine.size(), stderr);
  std::_Exit(1);
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Guards the reads of one scope; the handlers before it come back after.
class CrashGuard {
 public:
  explicit CrashGuard(const std::string& path) {
    crashLine = "fbxconverter: " + path +
                ": assimp's reader crashed on it, as it does on some layouts it does not expect (a glTF skin without "
                "inverse bind matrices is one); export the model again, a glTF skin with its inverse bind matrices\n";
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) previous[i] = std::signal(kCrashSignals[i], readerCrashed);
  }
  ~CrashGuard() {
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) std::signal(kCrashSignals[i], previous[i]);
  }

 private:
  void (*previous[std::size(kCrashSignals)])(int);
};

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Why `path` cannot be opened as a model file; empty when it can.
std::string unreadable(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return "there is no such file";
  if (std::filesystem::is_directory(status)) return "it is a folder, not a model file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("it cannot be read (") + std::strerror(errno) + ")";
  return {};
}

}  // namespace

std::string readFailure(const Assimp::Importer& importer, const std::string& path, const std::string& text) {
  if (text.empty()) return "assimp could not read it and gave no reason";
  if (startsWith(text, "No suitable reader found")) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty() && importer.IsExtensionSupported(extension))
      return "assimp's " + extension + " reader does not take it: it is damaged, cut short, or of a version that reader does "
             "not know";
    return "it is in no format assimp reads (glTF, FBX, COLLADA, OBJ and others)";
  }
  const std::string validation = "Validation failed: ";
  if (startsWith(text, validation)) {
    const std::string internal = text.substr(validation.size());
    // assimp's glTF reader takes a skin's bones from "joints"; an early draft
    // of glTF 2.0 named them otherwise, and such a skin reads as no bones.
    if (internal == "aiMesh::mBones is non-null although there are no bones")
      return "a mesh's skin names no bones (an early-draft glTF 2.0 skin, or an empty one); export the model again with its "
             "skin's joints";
    return "what assimp read breaks its own rules (a draft or unsupported layout of the format): " + internal;
  }
  return "assimp cannot read it: " + text;
}

const aiScene* readModel(Assimp::Importer& importer, const std::string& path, unsigned steps, std::string& reason) {
  if (reason = unreadable(path); !reason.empty()) return nullptr;
  const aiScene* scene = nullptr;
  {
    CrashGuard guard(path);
    scene = importer.ReadFile(path, steps);
  }
  const std::string text = importer.GetErrorString();
  if (!scene) {
    reason = readFailure(importer, path, text);
    return nullptr;
  }
  if (!scene->mRootNode) {
    reason = "assimp found no scene in it";
    return nullptr;
  }
  if (scene->mNumMeshes == 0) {
    // assimp flags such a scene incomplete and says nothing.
    reason = scene->mNumAnimations ? "the model has no mesh, only nodes and animations: nothing to draw"
                                   : "the model has no mesh: nothing to draw";
    return nullptr;
  }
  if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
    reason = "assimp read only part of it" + (text.empty() ? std::string() : ": " + text);
    return nullptr;
  }
  return scene;
}

}  // namespace fbxconverter
