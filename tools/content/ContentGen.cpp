// contentgen --converter FBXCONVERTER [--models FOLDER] ASSETS
//
// Makes the game's content into the folder ASSETS: the models (written as
// glTF, as a modelling tool exports them, then turned into `.bin` meshes and
// mesh lists by the mesh converter given), the textures, the sounds and the
// game's sound bank. With --models the glTF files are kept in FOLDER; they
// are otherwise written to a scratch folder and removed.
//
//   mesh/<name>_0.bin                  each still model
//   mesh/<name>.txt, <name>_<clip>_0.bin  each animated model (a mesh list)
//   texture/...                        what the engine, the fight and the menus name
//   sound/*.ogg, sound/Quarrymoor.bnk  the game's media and bank
//
// The output depends only on this program, the converter, assimp, FreeType,
// libvorbis and espeak-ng as Debian ships them: running it again gives the
// same bytes. The content must stay within its budget (kBudgetBytes); the
// program says how much it used and fails when it is over.
// Exit status 0 on success; 1 with a line on stderr otherwise.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "platform/process/Shell.h"
#include "tools/content/Assets.h"
#include "tools/content/Models.h"

using namespace content;
namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kBudgetBytes = 3u << 20;  // 3 MB for everything made here

int fail(const std::string& text) {
  std::fprintf(stderr, "contentgen: %s\n", text.c_str());
  return 1;
}

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return (bool)out.flush();
}

}  // namespace

int main(int argc, char** argv) {
  std::string converter, modelsFolder, assets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--converter" && i + 1 < argc)
      converter = argv[++i];
    else if (a == "--models" && i + 1 < argc)
      modelsFolder = argv[++i];
    else if (assets.empty() && a.rfind("--", 0) != 0)
      assets = a;
    else
      assets.clear(), converter.clear(), i = argc;
  }
  if (converter.empty() || assets.empty()) {
    std::fprintf(stderr, "usage: contentgen --converter FBXCONVERTER [--models FOLDER] ASSETS\n");
    return 2;
  }
  const fs::path out = assets;
  std::map<std::string, uintmax_t> used;  // bytes by top folder
  size_t files = 0;
  auto account = [&](const fs::path& path) {
    const std::string folder = fs::relative(path, out).begin()->string();
    used[folder] += fs::file_size(path);
    ++files;
  };

  std::string error;
  for (const std::vector<AssetFile>& group : {gameTextures(error), gameSounds(error)}) {
    if (!error.empty()) return fail(error);
    for (const AssetFile& f : group) {
      if (!write(out / f.path, f.bytes)) return fail((out / f.path).string() + " could not be written");
      account(out / f.path);
    }
  }

  const bool keep = !modelsFolder.empty();
  const fs::path models = keep ? fs::path(modelsFolder) : fs::temp_directory_path() / ("contentgen_" + std::to_string(std::hash<std::string>{}(fs::absolute(out).string())));
  fs::create_directories(models);
  fs::create_directories(out / "mesh");
  for (const ModelAsset& model : gameModels()) {
    const std::string text = model.document.write(error);
    if (!error.empty()) return fail(model.name + ": " + error);
    const fs::path gltf = models / (model.name + ".gltf");
    if (!write(gltf, std::vector<uint8_t>(text.begin(), text.end()))) return fail(gltf.string() + " could not be written");
    const fs::path target = out / "mesh" / (model.name + (model.animated ? ".txt" : "_0.bin"));
    const int status = Thornwick::process::runShellCommand(quote(converter) + " " + quote(gltf.string()) + " " + quote(target.string()));
    if (status != 0) return fail("the mesh converter failed on " + gltf.string() + " (status " + std::to_string(status) + ")");
    account(target);
    if (model.animated) {
      std::ifstream list(target);
      for (std::string name; list >> name;) account(out / "mesh" / name);
    }
  }
  if (!keep) fs::remove_all(models);

  uintmax_t total = 0;
  std::string figures;
  for (const auto& [folder, bytes] : used) {
    total += bytes;
    figures += (figures.empty() ? "" : ", ") + folder + " " + std::to_string((bytes + 1023) / 1024) + " KB";
  }
  std::printf("contentgen: %zu files (%s): %ju KB of the %ju KB budget\n", files, figures.c_str(), (total + 1023) / 1024,
              kBudgetBytes / 1024);
  if (total > kBudgetBytes) return fail("the content is over its budget");
  return 0;
}
