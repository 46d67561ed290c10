// The real game, headless, on a damaged copy of the shipped assets: one file
// emptied, cut in half, with its bytes flipped, missing, a folder in its
// place, far too large, or naming something that is not there. For each,
// the table gives the exit status, the first line the game prints and
// whether it reached the main menu. Whatever the damage, the game never
// hangs, never says nothing, never shows "Unknown Error", and every line it
// prints (outside the fatal box, whose text is checked whole) names a file.
//
// A run ends by itself: the copy's intro script gets a probe appended that
// prints "probe: intro loaded" once the intro has loaded (its main menu
// opened or not) and sends "exit_game"; the main menu's script one that
// prints "probe: main menu open" when it opens. A damaged game that cannot
// get that far must end on its own, with its fatal box. Nothing here waits
// on the clock; the limit on a run only ends one that hangs.
//
// Each row is a test of its own, so CTest runs them side by side.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Damage {
  Empty,      // zero length
  Half,       // its first half
  Flipped,    // every byte inverted
  Missing,    // not there
  Folder,     // an empty folder of its name
  Huge,       // larger than a file of its kind may be (sparse: nothing is written)
  Reference,  // a file that names what is not there (the row's text replaces it)
};

struct Row {
  const char* name;  // the test's name
  const char* file;  // under assets/
  Damage damage;
  int status;             // the exit status
  const char* firstLine;  // the first line printed (only its start, when it ends in "...")
  bool mainMenu;          // whether the main menu opened
  // Reference: the text that replaces `from` in the file (the whole file
  // when `from` is null, added at its end when it is empty). Huge: the
  // file's size in MB.
  const char* text = "";
  const char* from = nullptr;
};

constexpr const char* kMenuProbe = "probe: main menu open";
constexpr const char* kIntroProbe = "probe: intro loaded";

// The rows. The levels are "boot" (first listed: loads the game's bank and
// sends "LoadReady"), "intro" (behind the main menu) and "arena".
const Row kRows[] = {
    // The shipped game itself.
    {"Shipped", "userconfig.cfg", Damage::Reference, 0, "camera: camera_intro.nut", true, nullptr},

    // The configuration: without its line "event startupComplete" nothing
    // would ever load.
    {"ConfigurationEmpty", "userconfig.cfg", Damage::Empty, 255,
     "Configuration file \"assets\\userconfig.cfg\": no line says \"event startupComplete\", and without it the game "
     "cannot start",
     false},
    {"ConfigurationHalf", "userconfig.cfg", Damage::Half, 255,
     "Configuration file \"assets\\userconfig.cfg\": no line says \"event startupComplete\", and without it the game "
     "cannot start",
     false},
    {"ConfigurationFlipped", "userconfig.cfg", Damage::Flipped, 255,
     "Configuration file \"assets\\userconfig.cfg\": no line says \"event startupComplete\", and without it the game "
     "cannot start",
     false},
    {"ConfigurationMissing", "userconfig.cfg", Damage::Missing, 255,
     "Configuration file \"assets\\userconfig.cfg\": it is missing; without its line \"event startupComplete\" the "
     "game cannot start",
     false},
    {"ConfigurationFolder", "userconfig.cfg", Damage::Folder, 255,
     "Configuration file \"assets\\userconfig.cfg\": it is a folder, not a file; without its line \"event "
     "startupComplete\" the game cannot start",
     false},
    {"ConfigurationHuge", "userconfig.cfg", Damage::Huge, 255,
     "Configuration file \"assets\\userconfig.cfg\": it is too large (524288000 bytes; a file of its kind holds at "
     "most 1 MB); without its line \"event startupComplete\" the game cannot start",
     false, "500"},

    // The level list.
    {"LevelListEmpty", "levels/_levels", Damage::Empty, 255,
     "Level list \"./assets/levels/_levels\": it names no level; there is no level to load", false},
    {"LevelListFlipped", "levels/_levels", Damage::Flipped, 255,
     "Script file \"./assets/levels/\\x9d\\x90\\x90\\x8b\\xf5\\x96\\x91\\x8b\\x8d\\x90\\xf5\\x9e\\x8d\\x9a\\x91\\x9e\\xf5.nut\": "
     "it is missing",
     false},
    {"LevelListMissing", "levels/_levels", Damage::Missing, 255,
     "Level list \"./assets/levels/_levels\": it is missing; there is no level to load", false},
    {"LevelListFolder", "levels/_levels", Damage::Folder, 255,
     "Level list \"./assets/levels/_levels\": it is a folder, not a file; there is no level to load", false},
    {"LevelListWithoutIntro", "levels/_levels", Damage::Reference, 255,
     "Level list \"./assets/levels/_levels\": it does not name \"intro\", the level behind the main menu, so the "
     "game cannot go on",
     false, "boot\r\narena\r\n"},
    {"LevelListNamingNoLevel", "levels/_levels", Damage::Reference, 255,
     "Script file \"./assets/levels/nowhere.nut\": it is missing", false, "nowhere\r\nintro\r\n"},

    // Level files and scripts.
    {"BootScriptFlipped", "levels/boot.nut", Damage::Flipped, 255,
     "./assets/levels/boot.nut line = (1) column = (1) : error expression expected", false},
    {"IntroScriptMissing", "levels/intro.nut", Damage::Missing, 255,
     "Script file \"./assets/levels/intro.nut\": it is missing", false},
    {"IntroLevelMissing", "levels/intro", Damage::Missing, 0,
     "Level file \"./assets/levels/intro\": it is missing; no object is placed", true},
    {"IntroLevelFlipped", "levels/intro", Damage::Flipped, 0,
     "Level file \"./assets/levels/intro\": node 1 (\"\\x9e\\x8d\\x9a\\x91\\x9e...", true},
    {"IntroLevelHuge", "levels/intro", Damage::Huge, 0,
     "Level file \"./assets/levels/intro\": it is too large (524288000 bytes; a file of its kind holds at most 16 "
     "MB); no object is placed",
     true, "500"},
    {"IntroNamesAMissingArchetype", "levels/intro", Damage::Reference, 0,
     "Archetype file \"assets\\objects\\nothing.gof\": it is missing; no object is made from it", true,
     "nothing\r\n{\r\n  Text:instance = none\r\n  vec3:position = 0, 0, 0\r\n  vec3:scale = 1, 1, 1\r\n"
     "  Quat:orient = 1, 0, 0, 0\r\n}\r\n",
     ""},

    // Scripts.
    {"SetupScriptMissing", "script/_SQVMSetup.nut", Damage::Missing, 255,
     "Script file \"{dir}/assets/script/_SQVMSetup.nut\": it is missing", false},
    {"MainMenuScriptFlipped", "script/menu_main.nut", Damage::Flipped, 0,
     "./assets/script/menu_main.nut line = (1) column = (1) : error expression expected", false},

    {"MenuListMissing", "script/_menus", Damage::Missing, 0,
     "UserInterface: menu list \"./assets/script/_menus\": it is missing; there are no menus", false},

    // Archetypes and meshes.
    {"RobotArchetypeFolder", "objects/robot.gof", Damage::Folder, 0,
     "Archetype file \"assets\\objects\\robot.gof\": it is a folder, not a file; no object is made from it", true},
    {"RobotNamesAMissingMesh", "objects/robot.gof", Damage::Reference, 0,
     "Mesh \"./assets/mesh/nothing.txt\" not loaded: it is missing", true, "nothing.txt", "robot.txt"},
    {"PedestalNamesAMissingTexture", "objects/pedestal.gof", Damage::Reference, 0,
     "Texture ./assets/texture/pedestal_e.png: it is missing; what uses it is drawn untextured", true, "hase = 1",
     "hasd = 1"},
    {"MeshEmpty", "mesh/pedestal_0.bin", Damage::Empty, 0,
     "Mesh \"./assets/mesh/pedestal_0.bin\" not loaded: the file ends inside the header (at byte 0)", true},
    {"MeshHalf", "mesh/pedestal_0.bin", Damage::Half, 0,
     "Mesh \"./assets/mesh/pedestal_0.bin\" not loaded: the file ends inside the vertices (at byte 12)", true},
    {"MeshFlipped", "mesh/pedestal_0.bin", Damage::Flipped, 0,
     "Mesh \"./assets/mesh/pedestal_0.bin\" not loaded: unknown vertex type 4294967295", true},
    {"MeshMissing", "mesh/robot_idle_0.bin", Damage::Missing, 0,
     "Mesh \"./assets/mesh/robot_idle_0.bin\" not loaded: it is missing", true},
    {"MeshFolder", "mesh/robot_idle_0.bin", Damage::Folder, 0,
     "Mesh \"./assets/mesh/robot_idle_0.bin\" not loaded: it is a folder, not a file", true},
    {"MeshHuge", "mesh/pedestal_0.bin", Damage::Huge, 0,
     "Mesh \"./assets/mesh/pedestal_0.bin\" not loaded: it is too large (524288000 bytes; a file of its kind holds "
     "at most 256 MB)",
     true, "500"},
    {"MeshListEmpty", "mesh/robot.txt", Damage::Empty, 0,
     "Mesh \"./assets/mesh/robot.txt\" not loaded: the mesh list names no mesh file", true},
    {"MeshListNamesAMissingMesh", "mesh/robot.txt", Damage::Reference, 0,
     "Mesh \"./assets/mesh/robot_gone_0.bin\" not loaded: it is missing", true, "robot_gone_0.bin", "robot_sweep_0.bin"},

    // Textures, a font page and a shader.
    {"TextureEmpty", "texture/pedestal_d.png", Damage::Empty, 0,
     "Texture ./assets/texture/pedestal_d.png: not a PNG, JPG or DDS file; what uses it is drawn untextured", true},
    {"TextureHalf", "texture/pedestal_d.png", Damage::Half, 0, "Texture ./assets/texture/pedestal_d.png: ...", true},
    {"TextureFlipped", "texture/pedestal_d.png", Damage::Flipped, 0,
     "Texture ./assets/texture/pedestal_d.png: not a PNG, JPG or DDS file; what uses it is drawn untextured", true},
    {"TextureMissing", "texture/pedestal_d.png", Damage::Missing, 0,
     "Texture ./assets/texture/pedestal_d.png: it is missing; what uses it is drawn untextured", true},
    {"TextureFolder", "texture/pedestal_d.png", Damage::Folder, 0,
     "Texture ./assets/texture/pedestal_d.png: it is a folder, not a file; what uses it is drawn untextured", true},
    {"TextureHuge", "texture/pedestal_d.png", Damage::Huge, 0,
     "Texture ./assets/texture/pedestal_d.png: it is too large (629145600 bytes; a file of its kind holds at most "
     "512 MB); what uses it is drawn untextured",
     true, "600"},
    {"SkyboxHalf", "texture/skybox_sunset.dds", Damage::Half, 0,
     "Texture ./assets/texture/skybox_sunset.dds: DDS file is cut short; what uses it is drawn untextured", true},
    {"FontPageFolder", "font/terminal8.dds", Damage::Folder, 0,
     "Texture ./assets/font/terminal8.dds: it is a folder, not a file; what uses it is drawn untextured", true},
    {"FontFileMissing", "font/lucida12.fnt", Damage::Missing, 0,
     "Font file \"./assets/font/lucida12.fnt\": it is missing; text in that font is not drawn", true},
    {"ShaderFolder", "shader/dx9text.vs", Damage::Folder, 255, "Full Stop Error", false},
    {"ShaderEmpty", "shader/dx9text.vs", Damage::Empty, 255, "Full Stop Error", false},

    // Sound banks and their media.
    {"InitBankMissing", "sound/Init.bnk", Damage::Missing, 255,
     "Sound: bank \"Init.bnk\" is not in \"assets\\sound\\\"", false},
    {"InitBankFolder", "sound/Init.bnk", Damage::Folder, 255,
     "Sound: bank \"assets\\sound\\Init.bnk\": it is a folder, not a file", false},
    {"InitBankEmpty", "sound/Init.bnk", Damage::Empty, 255, "Sound: bank \"assets\\sound\\Init.bnk\" is empty", false},
    {"InitBankFlipped", "sound/Init.bnk", Damage::Flipped, 255,
     "Sound: bank \"assets\\sound\\Init.bnk\" line 1: not a bank (no \"OSTBANK 2\" line)", false},
    {"MenuSoundEmpty", "sound/menu_active.ogg", Damage::Empty, 0,
     "Sound: bank \"assets\\sound\\Init.bnk\" line 8: media file \"menu_active.ogg\": ...", true},
    {"MenuSoundHalf", "sound/menu_active.ogg", Damage::Half, 0,
     "Sound: bank \"assets\\sound\\Init.bnk\" line 8: media file \"menu_active.ogg\": ...", true},
    {"MenuSoundFlipped", "sound/menu_active.ogg", Damage::Flipped, 0,
     "Sound: bank \"assets\\sound\\Init.bnk\" line 8: media file \"menu_active.ogg\": ...", true},
    {"MenuSoundMissing", "sound/menu_active.ogg", Damage::Missing, 0,
     "Sound: bank \"assets\\sound\\Init.bnk\" line 8: media file \"menu_active.ogg\": it is missing; what plays media "
     "\"menu_active\" stays silent",
     true},
    {"MenuSoundFolder", "sound/menu_active.ogg", Damage::Folder, 0,
     "Sound: bank \"assets\\sound\\Init.bnk\" line 8: media file \"menu_active.ogg\": it is a folder, not a file; "
     "what plays media \"menu_active\" stays silent",
     true},
    {"MenuSoundHuge", "sound/menu_active.ogg", Damage::Huge, 0,
     "Sound: bank \"assets\\sound\\Init.bnk\" line 8: media file \"menu_active.ogg\": it is too large (524288000 "
     "bytes; a file of its kind holds at most 128 MB); what plays media \"menu_active\" stays silent",
     true, "500"},
    // Cut at a line end: a smaller bank that loads (what it lacks is said
    // when the fight posts it).
    {"GameBankHalf", "sound/Quarrymoor.bnk", Damage::Half, 0, "camera: camera_intro.nut", true},
    {"GameBankFlipped", "sound/Quarrymoor.bnk", Damage::Flipped, 0,
     "Sound: bank \"assets\\sound\\Quarrymoor.bnk\" line 1: not a bank (no \"OSTBANK 2\" line)", true},
    {"GameBankFolder", "sound/Quarrymoor.bnk", Damage::Folder, 0,
     "Sound: bank \"assets\\sound\\Quarrymoor.bnk\": it is a folder, not a file", true},
};

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void append(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

void damage(const fs::path& file, const Row& row) {
  switch (row.damage) {
    case Damage::Empty:
      writeAll(file, "");
      break;
    case Damage::Half: {
      const std::string bytes = readAll(file);
      writeAll(file, bytes.substr(0, bytes.size() / 2));
      break;
    }
    case Damage::Flipped: {
      std::string bytes = readAll(file);
      for (char& c : bytes) c = static_cast<char>(~static_cast<unsigned char>(c));
      writeAll(file, bytes);
      break;
    }
    case Damage::Missing:
      fs::remove(file);
      break;
    case Damage::Folder:
      fs::remove(file);
      fs::create_directory(file);
      break;
    case Damage::Huge:
      writeAll(file, "");
      fs::resize_file(file, std::stoull(row.text) << 20);
      break;
    case Damage::Reference: {
      if (!row.text) break;
      std::string bytes = row.from ? readAll(file) : "";
      const size_t at = row.from && *row.from ? bytes.find(row.from) : bytes.size();
      ASSERT_NE(at, std::string::npos) << row.file << " holds no " << row.from;
      bytes.replace(at, row.from ? std::strlen(row.from) : 0, row.text);
      writeAll(file, bytes);
      break;
    }
  }
}

struct GameRun {
  int status = -1;
  std::string output;
};

class DamagedAssets : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quarrymoor-damaged-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::copy(fs::path(OSTREL_ROOT) / "assets", dir / "assets", fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The probes: both scripts are run by the game as they stand, with these
  // lines at their end.
  void addProbes(const Row& row) {
    const fs::path intro = dir / "assets" / "levels" / "intro.nut";
    const fs::path menu = dir / "assets" / "script" / "menu_main.nut";
    if (fs::is_regular_file(intro) && fs::path(row.file) != "levels/intro.nut")
      append(intro,
             "\n::probeIntroLoad <- level.load;\n"
             "level.load <- function() {\n"
             "  ::probeIntroLoad.call(this);\n"
             "  print(\"" + std::string(kIntroProbe) + "\\n\");\n"
             "  gCore.send(\"exit_game\");\n"
             "}\n");
    if (fs::is_regular_file(menu) && fs::path(row.file) != "script/menu_main.nut")
      append(menu,
             "\n::probeMenuOpen <- menu.open;\n"
             "menu.open <- function() {\n"
             "  print(\"" + std::string(kMenuProbe) + "\\n\");\n"
             "  ::probeMenuOpen.call(this);\n"
             "}\n");
  }

  GameRun runGame() const {
    // The limit only ends a game that hangs (a sanitizer build on a busy
    // machine starts slowly); no run comes near it.
    const std::string command = "cd '" + dir.string() +
                                "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "
                                "OSTREL_NO_MODAL_BOX=1 LP_NUM_THREADS=0 timeout 900 '" QUARRYMOOR_PROGRAM "' 2>&1";
    GameRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
  }

  fs::path dir;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_P(DamagedAssets, SaysWhatIsWrongAndNeverHangs) {
  const Row& row = GetParam();
  addProbes(row);
  damage(dir / "assets" / row.file, row);
  const GameRun run = runGame();
  std::printf("status %d; the game said:\n%s", run.status, run.output.c_str());

  ASSERT_NE(run.status, 124) << "the game was still running after fifteen minutes";
  EXPECT_EQ(run.status, row.status);
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_FALSE(lines.empty()) << "the game said nothing";
  if (*row.firstLine) {
    // "{dir}" stands for the game's folder, which some lines name in full.
    std::string expected = row.firstLine;
    if (size_t at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, dir.string());
    const bool start = expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0;
    if (start) expected.resize(expected.size() - 3);
    EXPECT_EQ(start ? lines.front().substr(0, expected.size()) : lines.front(), expected);
  }
  EXPECT_EQ(run.output.find(kMenuProbe) != std::string::npos, row.mainMenu);
  EXPECT_EQ(run.output.find("Unknown Error"), std::string::npos);

  // Every line names a file: the damaged one, or another that it made
  // fail (the camera scripts name themselves too). The fatal box's text is
  // taken whole.
  const std::regex fileName(R"(assets|[A-Za-z0-9_]+\.(nut|bnk|ogg|bin|txt|png|dds|jpg|gof|cfg|fnt|vs|ps)\b)");
  const auto namesAFile = [&](const std::string& text) { return std::regex_search(text, fileName); };
  // A script error's report is taken whole too: its call stack names the
  // script.
  std::string box, scriptError;
  bool inBox = false;
  const auto endScriptError = [&] {
    if (!scriptError.empty()) {
      EXPECT_TRUE(namesAFile(scriptError)) << "this script error names no file: " << scriptError;
    }
    scriptError.clear();
  };
  for (const std::string& line : lines) {
    if (line == "Full Stop Error") inBox = true;
    if (inBox) {
      box += line + "\n";
      continue;
    }
    if (line.rfind("AN ERROR HAS OCCURED", 0) == 0) {
      endScriptError();
      scriptError = line + "\n";
      continue;
    }
    if (!scriptError.empty() && (line.empty() || line == "CALLSTACK" || line == "LOCALS" ||
                                 line.rfind("*FUNCTION", 0) == 0 || line.rfind("[", 0) == 0)) {
      scriptError += line + "\n";
      continue;
    }
    endScriptError();
    if (line.empty() || line == kMenuProbe || line == kIntroProbe) continue;
    EXPECT_TRUE(namesAFile(line)) << "this line names no file: " << line;
  }
  endScriptError();
  // A game that ends shows its box; the box or the line before it names
  // the file (the box of a missing "Init.bnk" has a fixed text).
  if (row.status != 0) {
    ASSERT_FALSE(box.empty()) << "the game ended without its fatal box";
    EXPECT_TRUE(namesAFile(run.output.substr(0, run.output.find("Full Stop Error")) + box))
        << "nothing names a file: " << run.output;
  }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

// How a failing row names itself.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name << " (" << row.file << ")"; }

INSTANTIATE_TEST_SUITE_P(Quarrymoor, DamagedAssets, ::testing::ValuesIn(kRows), rowName);

}  // namespace
