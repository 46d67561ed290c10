// The game's shipped content, without a window: every mesh file passes the
// reader and every mesh list loads; the clips, bones, textures and sound
// events the fight names are there; each clip moves as its name says (a
// pound comes down, a fall falls); the game bank plays every event; and the
// names the game's levels, archetypes and scripts give (files of scripts,
// textures, meshes and banks) are there, which a small broken content folder
// shows the check catches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "graphics/GraphicsTest.h"
#include "graphics/MeshFile.h"
#include "graphics/MeshManager.h"
#include "objects/DataNode.h"
#include "objects/DataReader.h"
#include "platform/audio/SoundEngine.h"
#include "platform/gpu/Image.h"

using namespace graphicstest;
namespace fs = std::filesystem;

namespace {

// Content paths come from the assets folder under OSTREL_ROOT_DIR, whatever the working directory
// is.
const fs::path kAssets = fs::path(OSTREL_ROOT_DIR) / "assets";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the fight plays on each model.
const std::vector<std::string> kRobotClips = {
    "robot_idle",  "robot_sweep", "robot_powerdown", "robot_off",         "robot_powerup", "robot_ouchsm",
    "robot_ouchlg", "robot_pound", "robot_poundfar",  "robot_smash",       "robot_smashclosed", "robot_fall",
    "robot_stuck", "robot_goddtell", "robot_godd",    "robot_winfall"};
// Player clips are kCharacter followed by one of these suffixes, for example "miner_idle".
const std::vector<std::string> kPlayerSuffixes = {"_idle",     "_sprint",      "_runforward", "_runleft", "_runbackward",
                                                   "_runright", "_catchstance", "_death",      "_fall",    "_win"};
// Each platform's clips are its name followed by a suffix, for example "a2platformbl_shake"; the
// clip test builds each platform's bone name from the last two letters.
const std::vector<std::string> kPlatforms = {"a2platformbl", "a2platformfl", "a2platformfr", "a2platformbr"};
const std::vector<std::string> kPlatformSuffixes = {"_shake", "_static", "_fall", "_hang", "_up"};
// The player's "character" text, which prefixes its clips.
const std::string kCharacter = "miner";

// Each test runs with the project root as the working directory, so any relative path used while
// loading resolves there, and TearDown restores the previous one after the manager is destroyed.
class Manifest : public NullDeviceTest {
 protected:
  void SetUp() override {
    NullDeviceTest::SetUp();
    previous = fs::current_path();
    fs::current_path(OSTREL_ROOT_DIR);
    manager = std::make_unique<MeshManager>(dx.get(), &scene);
  }
  void TearDown() override {
    manager.reset();
    fs::current_path(previous);
  }

  // A list that fails to load is recorded as a non-fatal failure naming it, and the null is
  // returned, so callers still ASSERT before using it.
  Mesh* list(const std::string& name) {
    Mesh* mesh = manager->loadMeshList(name);
    EXPECT_NE(mesh, nullptr) << name;
    return mesh;
  }

  MeshScene scene;
  std::unique_ptr<MeshManager> manager;
  fs::path previous;
};

// Names come in the controller's order with duplicates kept, which lets the tests count each clip
// and require exactly one.
std::vector<std::string> clipNames(const Mesh& mesh) {
  std::vector<std::string> names;
  for (const auto& a : mesh.controller->animations) names.push_back(a->name);
  return names;
}

// A bone's place in the model at `time` into `clip`.
Vec3 boneAt(AnimationController& c, const std::string& clip, float time, const std::string& bone) {
  // Switches to the clip at once, sets the time directly and recomputes the bones, so the pose is
  // the one at exactly `time`. The position is read from the fourth row of the bone's matrix. A
  // missing bone fails the test and gives the origin.
  c.changeAnimNow(clip);
  c.time = time;
  c.computeBoneMatrices();
  const Bone* b = c.skeleton->findBone(bone);
  if (!b) {
    ADD_FAILURE() << "no bone " << bone;
    return {};
  }
  const Matrix4& m = c.boneMatrices[b->ordinal];
  return {m(3, 0), m(3, 1), m(3, 2)};
}

// Returns the clip's length, or 0 when the controller has no clip of that name, in which case
// callers sample time 0.
float length(const std::string& clip, const AnimationController& c) {
  for (const auto& a : c.animations)
    if (a->name == clip) return a->length;
  return 0;
}

// Distance from the model's origin in the floor's x-z plane, height ignored: (300, y, 400) gives
// 500.
float across(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

// Every .bin goes through parseMeshFile with the animation flag taken from its file name, and
// every .txt loads as a mesh list whose name is its file's stem and which has a controller.
TEST_F(Manifest, EveryMeshFilePassesTheReaderAndEveryListLoads) {
  int bins = 0, lists = 0;
  for (const auto& entry : fs::directory_iterator(kAssets / "mesh")) {
    const fs::path& p = entry.path();
    if (p.extension() == ".bin") {
      MeshFileData data;
      EXPECT_EQ(parseMeshFile(bytesOf(p), meshNamesFromFile(p.string()).animation, data), "") << p;
      ++bins;
    } else if (p.extension() == ".txt") {
      Mesh* mesh = list(p.filename().string());
      ASSERT_NE(mesh, nullptr);
      EXPECT_EQ(mesh->name, p.stem().string());
      ASSERT_TRUE(mesh->controller) << p;
      ++lists;
    }
  }
  // Six lists are the least the fixture's constants name, and the .bin files must outnumber the
  // lists.
  EXPECT_GE(lists, 6);  // the robot, the player and the four platforms
  EXPECT_GT(bins, lists);
}

// std::count must give exactly 1 for each name, so a duplicated clip fails just as a missing one
// does.
TEST_F(Manifest, TheFightsClipsAndBonesAreThere) {
  Mesh* robot = list("robot.txt");
  ASSERT_TRUE(robot && robot->controller);
  const std::vector<std::string> robotClips = clipNames(*robot);
  for (const std::string& clip : kRobotClips)
    EXPECT_EQ(std::count(robotClips.begin(), robotClips.end(), clip), 1) << clip;
  for (const char* bone : {"Bone_Finger_MidTip_L", "Bone_Finger_PinkyTip_L", "Bone_Finger_PointerTip_L"})
    EXPECT_NE(robot->controller->skeleton->findBone(bone), nullptr) << bone;

  Mesh* player = list(kCharacter + ".txt");
  ASSERT_TRUE(player && player->controller);
  const std::vector<std::string> playerClips = clipNames(*player);
  for (const std::string& suffix : kPlayerSuffixes)
    EXPECT_EQ(std::count(playerClips.begin(), playerClips.end(), kCharacter + suffix), 1) << suffix;

  for (const std::string& name : kPlatforms) {
    Mesh* platform = list(name + ".txt");
    ASSERT_TRUE(platform && platform->controller) << name;
    const std::vector<std::string> clips = clipNames(*platform);
    // Each platform has a single bone, the one the clip test finds by name.
    EXPECT_EQ(platform->controller->skeleton->bones.size(), 1u) << name;
    for (const std::string& suffix : kPlatformSuffixes)
      EXPECT_EQ(std::count(clips.begin(), clips.end(), name + suffix), 1) << name << suffix;
  }
}

// Model units: the robot stands on the pedestal's top, 40 above the arena's
// floor, so the floor lies at y -40 in its model; the player's feet are at 0.
TEST_F(Manifest, EachClipMovesAsItsNameSays) {
  // head0, the head at the idle clip's start, is the standing reference most of the robot cases
  // compare against.
  Mesh* robot = list("robot.txt");
  ASSERT_TRUE(robot && robot->controller);
  AnimationController& r = *robot->controller;
  const char* hand = "Bone_Hand_L";
  const Vec3 head0 = boneAt(r, "robot_idle", 0, "Bone_Head");
  struct Case {
    const char* what;
    bool holds;
  };
  const char* tip = "Bone_Finger_MidTip_L";
  // The pound is sampled twice: the hand at 0.6 s for the raised fists, the fingertip at 1.2 s for
  // the landing.
  const Vec3 poundUp = boneAt(r, "robot_pound", 0.6f, hand), poundDown = boneAt(r, "robot_pound", 1.2f, tip);
  const Vec3 farDown = boneAt(r, "robot_poundfar", 1.2f, tip);
  const Vec3 sweepA = boneAt(r, "robot_sweep", 0, tip), sweepB = boneAt(r, "robot_sweep", 2, tip);
  const Vec3 fallen = boneAt(r, "robot_fall", length("robot_fall", r), "Bone_Head");
  const Vec3 slumped = boneAt(r, "robot_powerdown", length("robot_powerdown", r), "Bone_Head");
  const Vec3 risen = boneAt(r, "robot_powerup", length("robot_powerup", r), "Bone_Head");
  const Vec3 offHead = boneAt(r, "robot_off", 0, "Bone_Head");
  const Vec3 cheer = boneAt(r, "robot_winfall", 0.4f, hand), cheerHead = boneAt(r, "robot_winfall", 0.4f, "Bone_Head");
  const Vec3 spread = boneAt(r, "robot_goddtell", length("robot_goddtell", r), hand);
  const Vec3 guard = boneAt(r, "robot_idle", 0, hand);
  const Vec3 smashLow = boneAt(r, "robot_smash", 0.45f, hand), smashHigh = boneAt(r, "robot_smash", 0, hand);
  const Vec3 recoil = boneAt(r, "robot_ouchlg", 0.3f, "Bone_Head"), flinch = boneAt(r, "robot_ouchsm", 0.12f, "Bone_Head");
  // The sweep's fingertip is sampled every 0.25 s from 0 to 4 inclusive, 17 samples (0.25 adds
  // exactly in binary floating point). Its lowest and highest heights must stay within -100 and
  // 20, close to the floor at -40.
  float sweepLow = 1e9f;
  float sweepHigh = -1e9f;
  for (float t = 0; t <= 4; t += 0.25f) {
    sweepLow = std::min(sweepLow, boneAt(r, "robot_sweep", t, tip).y);
    sweepHigh = std::max(sweepHigh, boneAt(r, "robot_sweep", t, tip).y);
  }
  // Each case holds a precomputed result and the text reported when it fails. For example, "comes
  // down on the floor" needs y within 30 of -40, between -70 and -10, and "side to side" needs the
  // two x values to have opposite signs, so their product is negative.
  const Case robotCases[] = {
      {"the pound's fists go up over the head", poundUp.y > head0.y + 100},
      {"the pound's fists come down on the floor", std::fabs(poundDown.y + 40) < 30},
      {"the pound lands about 450 ahead", across(poundDown) > 400 && across(poundDown) < 525},
      {"the far pound lands on the floor past 525", std::fabs(farDown.y + 40) < 30 && across(farDown) > 525},
      {"the sweep drags the fingers along the floor", sweepLow > -100 && sweepHigh < 20},
      {"the sweep goes from side to side", sweepA.x * sweepB.x < 0},
      {"the fall brings the head down", fallen.y < head0.y - 150},
      {"the power-down slumps", slumped.y < head0.y - 20 && std::fabs(offHead.y - slumped.y) < 5},
      {"the power-up stands up again", std::fabs(risen.y - head0.y) < 5},
      {"the winning robot raises its fists", cheer.y > cheerHead.y},
      {"the laser's tell spreads the arms", std::fabs(spread.x) > std::fabs(guard.x) + 150},
      {"the smash comes down", smashLow.y < smashHigh.y - 300},
      {"a big hit throws the head back", recoil.z > head0.z + 20},
      {"a small hit flinches", flinch.z > head0.z + 5},
  };
  for (const Case& c : robotCases) EXPECT_TRUE(c.holds) << c.what;

  // The player's model has its feet at y 0, so its thresholds are absolute heights.
  Mesh* player = list(kCharacter + ".txt");
  ASSERT_TRUE(player && player->controller);
  AnimationController& p = *player->controller;
  const std::string m = kCharacter;
  const Vec3 standHead = boneAt(p, m + "_idle", 0, "Bone_Head");
  const Vec3 deadHead = boneAt(p, m + "_death", length(m + "_death", p), "Bone_Head");
  // The knee's z relative to the standing hips is taken at 0 and 0.3 s; a negative product of the
  // two means the leg swung from one side of the hips to the other.
  const Vec3 kneeA = boneAt(p, m + "_sprint", 0, "Bone_LowerLeg_L"), kneeB = boneAt(p, m + "_sprint", 0.3f, "Bone_LowerLeg_L");
  const Vec3 winHips = boneAt(p, m + "_win", 0.3f, "Bone_Hips"), standHips = boneAt(p, m + "_idle", 0, "Bone_Hips");
  // Starts true and is ANDed per clip, so a single clip with the elbow below the head makes it
  // false.
  bool carriesOverHead = true;
  for (const char* clip : {"_catchstance", "_runforward", "_runleft", "_runbackward", "_runright"}) {
    const Vec3 elbow = boneAt(p, m + clip, 0, "Bone_LowerArm_L");
    carriesOverHead = carriesOverHead && elbow.y > boneAt(p, m + clip, 0, "Bone_Head").y;
  }
  const Case playerCases[] = {
      {"the dead player lies on the ground", deadHead.y < 15},
      {"the sprint swings the legs", (kneeA.z - standHips.z) * (kneeB.z - standHips.z) < 0},
      {"the win jumps", winHips.y > standHips.y + 4},
      {"the carrying clips hold the arms over the head", carriesOverHead},
      {"standing, the head is up", standHead.y > 50},
  };
  for (const Case& c : playerCases) EXPECT_TRUE(c.holds) << c.what;

  // The bone name is built from the platform name's last two letters: "a2platformbl" gives
  // "Bone_Platform_bl".
  for (const std::string& name : kPlatforms) {
    Mesh* platform = list(name + ".txt");
    ASSERT_TRUE(platform && platform->controller);
    AnimationController& a = *platform->controller;
    // Named after its platform ("Bone_Platform_bl"): the mines' scripts find
    // each platform's top by it.
    const std::string bone = "Bone_Platform_" + name.substr(name.size() - 2);
    // The static clip's height is the reference, and it must be exactly 0; the other clips are
    // measured against it or against -500.
    const float top = boneAt(a, name + "_static", 0, bone).y;
    float shakeMost = 0;
    // Keeps the largest vertical distance from the static height over the shake's first half
    // second, which must stay under 5.
    for (float t = 0; t <= 0.5f; t += 0.05f) shakeMost = std::max(shakeMost, std::fabs(boneAt(a, name + "_shake", t, bone).y - top));
    const Case platformCases[] = {
        {"static stays up", top == 0},
        {"shake stays in place", shakeMost < 5},
        {"fall falls", boneAt(a, name + "_fall", length(name + "_fall", a), bone).y < -500},
        {"hang stays down", boneAt(a, name + "_hang", 1, bone).y < -500},
        {"up comes up from down", boneAt(a, name + "_up", 0, bone).y < -500 &&
                                      boneAt(a, name + "_up", length(name + "_up", a), bone).y == 0},
    };
    for (const Case& c : platformCases) EXPECT_TRUE(c.holds) << name << ": " << c.what;
  }
}

TEST(ManifestFiles, TheNamedTexturesDecodeAndEveryModelHasItsDiffuseMap) {
  struct Case {
    const char* name;
    bool cube;
  };
  const Case named[] = {{"skybox_sunset.dds", true}, {"blue.jpg", false},      {"red.jpg", false},
                        {"default_d.dds", false},    {"default_n.dds", false}, {"default_e.dds", false},
                        {"default_s.dds", false},    {"default_a.dds", false}, {"particle.png", false},
                        {"dust.png", false},         {"spark.png", false},     {"pickupbb.png", false},
                        {"black.png", false},        {"ui/hud_playerbar_0.png", false},
                        {"ui/hud_playerbar_1.png", false}, {"ui/hud_playerbar_2.png", false}};
  for (const Case& c : named) {
    Thornwick::gpu::Image image;
    std::string error;
    ASSERT_TRUE(Thornwick::gpu::loadImageFile((kAssets / "texture" / c.name).string(), image, error)) << c.name << ": " << error;
    EXPECT_EQ(image.cube, c.cube) << c.name;
  }
  std::set<std::string> models;
  for (const auto& entry : fs::directory_iterator(kAssets / "mesh")) {
    const fs::path& p = entry.path();
    // Of the .bin files only those ending in _0.bin are taken, and the set merges files that
    // meshNamesFromFile maps to the same mesh.
    if (p.extension() == ".txt" || p.filename().string().ends_with("_0.bin"))
      models.insert(meshNamesFromFile(p.string()).mesh);
  }
  for (const std::string& model : models) EXPECT_TRUE(fs::exists(kAssets / "texture" / (model + "_d.png"))) << model;
  // The siren glows (an emissive map); the beams are see-through.
  for (const char* map : {"siren_e.png", "goddlaser_a.png", "laser_a.png"}) EXPECT_TRUE(fs::exists(kAssets / "texture" / map)) << map;
}

// Each event is posted on object 102 and rendered, and the first record must be a Play of the
// media named after the event less "_play", looped exactly when the name ends in "_play". For
// example, "laser_hum_play" plays "laser_hum", looped and positioned, while "player_hit" plays at
// the listener.
TEST(ManifestFiles, TheGameBankPlaysEveryEventTheFightPosts) {
  using namespace Thornwick::audio;
  const std::vector<std::string> fight = {
      "a2_music_play", "player_falls", "crush", "dontmove1", "dontmove2", "robot_crush", "robot_donot_move",
      "robot_dontmove_mineral", "onepound", "phase1", "phase2", "phase3", "robot_f_evalcomp", "robot_f_resistant",
      "robot_f_restest", "powerdown", "powerup", "bighit", "rapid", "platform_clank", "platform1", "platform2",
      "platform3", "robot_decimate", "laser_charge", "robot_melted"};
  const std::vector<std::string> ours = {"mine_launch", "mine_land", "mine_explode", "player_hit", "player_pickup",
                                         "player_throw", "laser_hum_play"};
  SoundEngine engine;
  // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
  auto output = std::make_unique<RecordingOutput>();
  RecordingOutput* recorded = output.get();
  EngineSettings settings;
  settings.basePath = (kAssets / "sound").string() + "/";
  ASSERT_EQ(engine.init(settings, std::move(output)), Result::Success);
  ASSERT_EQ(engine.loadBank("Init.bnk"), Result::Success) << engine.lastError();
  ASSERT_EQ(engine.loadBank("Quarrymoor.bnk"), Result::Success) << engine.lastError();
  const GameObjectId robot = 102;
  ASSERT_EQ(engine.registerObject(robot, "robot"), Result::Success);
  for (const auto* names : {&fight, &ours})
    for (const std::string& event : *names) {
      // Cleared before each post, so front() is the first record this event produced.
      recorded->records.clear();
      EXPECT_NE(engine.postEvent(event, robot), kInvalidPlayingId) << event;
      engine.renderAudio();
      ASSERT_FALSE(recorded->records.empty()) << event;
      const RecordingOutput::Record& play = recorded->records.front();
      EXPECT_EQ(play.kind, RecordingOutput::Record::Play) << event;
      EXPECT_EQ(play.object, robot) << event;
      // One media an event, named after it; the loops end in "_play".
      const std::string media = event.ends_with("_play") ? event.substr(0, event.size() - 5) : event;
      EXPECT_EQ(play.media, media) << event;
      EXPECT_EQ(play.looped, event.ends_with("_play")) << event;
      // The music and the player's own sounds play at the listener; the
      // rest sound from the robot, the mines and the laser.
      const bool atListener = media == "a2_music" || media.rfind("player_", 0) == 0;
      EXPECT_EQ(play.positioned, !atListener) << event;
    }
  // Each stop's play event is built by replacing the final "stop" with "play" ("a2_music_stop"
  // gives "a2_music_play") and posted first. The records are cleared after it, so the first record
  // after the stop must be a Stop.
  for (const char* stop : {"a2_music_stop", "laser_hum_stop"}) {
    engine.postEvent(std::string(stop).replace(std::string(stop).size() - 4, 4, "play"), robot);
    recorded->records.clear();
    engine.postEvent(stop, robot);
    engine.renderAudio();
    ASSERT_FALSE(recorded->records.empty()) << stop;
    EXPECT_EQ(recorded->records.front().kind, RecordingOutput::Record::Stop) << stop;
  }
  engine.term();
}

// ------------------------------------------------------------ names in the content

namespace {

// What the shipped models and bank answer to.
struct Known {
  // The lookups are functions, so the same check runs on the shipped content against the real
  // engine and mesh manager, and on a small folder against fixed answers.
  std::set<std::string> clips, bones;
  std::function<bool(const std::string& event)> isEvent;
  // The mesh's name when the model file loads (as a mesh list when `list`),
  // otherwise empty.
  std::function<std::string(const std::string& file, bool list)> meshOf;
};

// Like bytesOf, but as text; a file that cannot be opened gives an empty string.
std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One name a line, CR LF or LF, blank lines skipped, up to a line with "}".
std::vector<std::string> listed(const fs::path& path) {
  std::vector<std::string> names;
  std::istringstream in(textOf(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("}", 0) == 0) break;
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

// The data file's tree, or the reader's complaints.
std::string readData(const fs::path& path, DataReader& reader) {
  ::testing::internal::CaptureStderr();
  // A file that does not open counts as a problem unless it holds only blanks, as the scratch
  // test's "boot" does.
  const bool opened = reader.open(path.string());
  const std::string said = ::testing::internal::GetCapturedStderr();
  // A file of blanks is an empty tree (a level that places nothing).
  if (!opened) return textOf(path).find_first_not_of(" \t\r\n") == std::string::npos ? "" : "does not open";
  return said.empty() ? "" : said.substr(0, said.find('\n'));
}

// Everything a content file names that is not there, as "<file>: <what>":
// the files it gives ("camera_a2orbit.nut", "robot.txt", "ui/hud.png",
// "Quarrymoor.bnk"); the clips, bones and sound events its scripts ask for
// by name; the menus and levels it opens, and what their lists name; the
// archetypes its levels and scripts make, and in each archetype its
// component kinds, behaviours, mesh and texture maps.
std::vector<std::string> contentProblems(const fs::path& assets, const Known& known) {
  std::vector<std::string> problems;
  // Problems name the file relative to the content folder with forward slashes:
  // <scratch>/levels/intro.nut gives "levels/intro.nut: ...".
  const auto problem = [&](const fs::path& file, const std::string& what) {
    problems.push_back(fs::relative(file, assets).generic_string() + ": " + what);
  };
  // Matches any run of letters, digits, "_", ".", "/", "\" and "-" ending in one of the listed
  // extensions, anywhere in the text, comments included. The second group, the extension, picks
  // the folder the name is looked for in.
  const std::regex fileName(R"(([A-Za-z0-9_./\\-]+)\.(nut|png|dds|jpg|bin|txt|bnk))");
  const std::map<std::string, std::string> folders = {{"nut", "script"}, {"png", "texture"}, {"dds", "texture"},
                                                      {"jpg", "texture"}, {"bin", "mesh"},   {"txt", "mesh"},
                                                      {"bnk", "sound"}};
  // A call with a name in quotes as its first argument.
  const auto calls = [](const char* functions) {
    // The first group is the start of a line or a character that cannot be part of a name, so
    // "gFactory.switchLevel(" matches but "myswitchLevel(" does not. The second group is the
    // function and the third the quoted first argument, which each() passes on.
    return std::regex(std::string(R"re((^|[^A-Za-z0-9_])()re") + functions + R"re()\s*\(\s*"([^"]*)")re");
  };
  const std::regex clipCall = calls("ChangeAnim|ChangeAnimNOW|blendToAnim|blendToAnimTime");
  const std::regex eventCall = calls("PostEvent|PostGlobalEvent|playGlobal");
  const std::regex menuCall = calls("openBaseMenu|gUserInterface\\.open");
  const std::regex levelCall = calls("switchLevel|loadLevel");
  const std::regex objectCall = calls("createObject");
  // A bone's name in quotes; one followed by "+" is the start of a name.
  const std::regex boneName(R"xx("(Bone_[A-Za-z0-9_]*)"(\s*\+)?)xx");

  // Both lists are read before any file is walked, so calls can be checked against them; a missing
  // list leaves its set empty. Each listed level needs both a data file named exactly as listed
  // and one with ".nut" added.
  const fs::path menuList = assets / "script" / "_menus", levelList = assets / "levels" / "_levels";
  std::set<std::string> menus, levels, archetypes;
  if (fs::exists(menuList))
    for (const std::string& menu : listed(menuList)) {
      menus.insert(menu);
      if (!fs::exists(assets / "script" / (menu + ".nut"))) problem(menuList, "menu " + menu + " has no script");
    }
  if (fs::exists(levelList))
    for (const std::string& level : listed(levelList)) {
      levels.insert(level);
      for (const std::string& file : {level, level + ".nut"})
        if (!fs::exists(assets / "levels" / file)) problem(levelList, "level " + level + " has no " + file);
    }
  const auto wantArchetype = [&](const fs::path& file, const std::string& name) {
    archetypes.insert(name);
    if (!fs::exists(assets / "objects" / (name + ".gof"))) problem(file, "archetype " + name);
  };

  // Every regular file under these folders is scanned, at any depth, including the lists and the
  // .gof files.
  for (const char* folder : {"levels", "objects", "script"}) {
    if (!fs::exists(assets / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(assets / folder)) {
      if (!entry.is_regular_file()) continue;
      const fs::path& path = entry.path();
      const std::string text = textOf(path);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), fileName); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[0];
        std::replace(name.begin(), name.end(), '\\', '/');
        // "./assets/mesh/robot.txt" loses its prefix and becomes "mesh/robot.txt", which the
        // fallback to the content folder itself then finds.
        for (const char* prefix : {"./assets/", "assets/"})
          if (name.rfind(prefix, 0) == 0) name = name.substr(std::strlen(prefix));
        // A name counts as present under its extension's folder or directly under the content
        // folder: "ui/bar.png" is found as texture/ui/bar.png.
        if (!fs::exists(assets / folders.at((*it)[2]) / name) && !fs::exists(assets / name)) problem(path, name);
      }
      const auto each = [&](const std::regex& call, const std::function<void(const std::string&)>& check) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
          check((*it)[3]);
      };
      each(clipCall, [&](const std::string& clip) {
        if (!known.clips.count(clip)) problem(path, "clip " + clip);
      });
      each(eventCall, [&](const std::string& event) {
        if (!known.isEvent(event)) problem(path, "sound event " + event);
      });
      // An empty menu name is not checked against the list.
      each(menuCall, [&](const std::string& menu) {
        if (!menu.empty() && !menus.count(menu)) problem(path, "menu " + menu);
      });
      each(levelCall, [&](const std::string& level) {
        if (!levels.count(level)) problem(path, "level " + level);
      });
      each(objectCall, [&](const std::string& name) { wantArchetype(path, name); });
      // A name followed by "+" only has to begin some known bone, so "Bone_Hand_" + side passes
      // through Bone_Hand_L, while "Bone_Han" without the "+" must match whole and fails.
      for (auto it = std::sregex_iterator(text.begin(), text.end(), boneName); it != std::sregex_iterator(); ++it) {
        const std::string bone = (*it)[1];
        const bool start = (*it)[2].matched;
        const bool found = start ? std::any_of(known.bones.begin(), known.bones.end(),
                                               [&](const std::string& b) { return b.rfind(bone, 0) == 0; })
                                 : known.bones.count(bone) > 0;
        if (!found) problem(path, "bone " + bone);
      }
      // A level places archetypes by their names.
      if (path.parent_path() == assets / "levels" && levels.count(path.filename().string())) {
        DataReader reader;
        if (const std::string error = readData(path, reader); !error.empty()) problem(path, error);
        // Each top-level entry places an archetype by its name, which must have its own .gof.
        for (const auto& placed : reader.root.children) wantArchetype(path, placed->name);
      }
    }
  }

  // Any other child of an archetype is reported as an unknown component kind, as "Wings" is in the
  // scratch test.
  const std::set<std::string> kinds = {"Transform", "Body", "gfxModel", "gfxShape", "Data", "Speaker"};
  if (fs::exists(assets / "objects"))
    for (const auto& entry : fs::directory_iterator(assets / "objects")) {
      const fs::path& path = entry.path();
      if (path.extension() != ".gof") continue;
      DataReader reader;
      if (const std::string error = readData(path, reader); !error.empty()) problem(path, error);
      // The archetype's node must carry the file's stem: pedestal.gof defining "plinth" is
      // reported as "no node pedestal".
      const DataNode* node = reader.root.findChild(path.stem().string());
      if (!node) {
        problem(path, "no node " + path.stem().string());
        continue;
      }
      if (const auto* behaviors = node->findList<std::string>("behaviors"))
        for (const std::string& behavior : *behaviors)
          if (!fs::exists(assets / "script" / (behavior + ".nut"))) problem(path, "behaviour " + behavior);
      for (const auto& child : node->children) {
        if (!kinds.count(child->name)) problem(path, "component kind " + child->name);
        if (child->name != "gfxModel") continue;
        // A model that is not a list must already be a .bin; any other file is reported and not
        // loaded, like "mine.fbx".
        const std::string model = child->get<std::string>("modelfile");
        const bool list = child->get<bool>("hasmultanims");
        if (!list && !model.ends_with(".bin")) {
          problem(path, model + " would be converted while the game plays");
          continue;
        }
        // Texture maps are named after the loaded mesh, not the model file: the list robot.txt
        // with hasd and hase set needs robot_d.png and robot_e.png.
        const std::string mesh = known.meshOf(model, list);
        if (mesh.empty()) {
          problem(path, "mesh " + model + " does not load");
          continue;
        }
        for (const char* map : {"d", "n", "e", "s", "a"}) {
          const std::string texture = mesh + "_" + map + ".png";
          if (child->get<bool>(std::string("has") + map) && !fs::exists(assets / "texture" / texture))
            problem(path, "map " + texture);
        }
      }
    }
  return problems;
}

}  // namespace

// The known clips and bones are the union over every mesh list in the mesh folder, so a script may
// name a clip or bone of any model.
TEST_F(Manifest, EverythingTheContentNamesIsThere) {
  Known known;
  for (const auto& entry : fs::directory_iterator(kAssets / "mesh")) {
    if (entry.path().extension() != ".txt") continue;
    Mesh* mesh = list(entry.path().filename().string());
    if (!mesh || !mesh->controller) continue;
    for (const std::string& clip : clipNames(*mesh)) known.clips.insert(clip);
    for (const Bone& bone : mesh->controller->skeleton->bones) known.bones.insert(bone.name);
  }
  // Captures the fixture so the check loads through its mesh manager, as a list or as a single
  // mesh.
  known.meshOf = [this](const std::string& file, bool asList) {
    Mesh* mesh = asList ? manager->loadMeshList(file) : manager->loadMesh(file, false);
    return mesh ? mesh->name : std::string();
  };
  using namespace Thornwick::audio;
  SoundEngine engine;
  EngineSettings settings;
  settings.basePath = (kAssets / "sound").string() + "/";
  ASSERT_EQ(engine.init(settings, std::make_unique<RecordingOutput>()), Result::Success);
  ASSERT_EQ(engine.loadBank("Init.bnk"), Result::Success) << engine.lastError();
  ASSERT_EQ(engine.loadBank("Quarrymoor.bnk"), Result::Success) << engine.lastError();
  ASSERT_EQ(engine.registerObject(1, "listener"), Result::Success);
  // An event counts as known when posting it on the registered object gives a valid playing id;
  // the engine must still exist when contentProblems calls this, which it does until term().
  known.isEvent = [&](const std::string& event) { return engine.postEvent(event, 1) != kInvalidPlayingId; };

  EXPECT_EQ(contentProblems(kAssets, known), std::vector<std::string>{});
  engine.term();
}

// The check itself, on a small content folder that names one of each kind
// of thing that is there and one of each that is not.
TEST(ManifestFiles, TheContentCheckFindsWhatIsMissing) {
  // The folder carries the process id and is removed first, so files left by an earlier run cannot
  // change the result.
  const fs::path scratch = fs::temp_directory_path() / ("ostrel_names_" + std::to_string(getpid()));
  fs::remove_all(scratch);
  for (const char* folder : {"levels", "objects", "script", "texture/ui", "mesh"}) fs::create_directories(scratch / folder);
  const auto write = [&](const char* file, const char* text) { std::ofstream(scratch / file, std::ios::binary) << text; };
  // Only whether these files exist matters, so each holds a single character.
  for (const char* file : {"script/event_a2_robot.nut", "texture/ui/bar.png", "mesh/robot.txt", "mesh/mine_0.bin",
                           "texture/robot_d.png", "script/menu_main.nut", "levels/arena.nut"})
    write(file, "x");
  write("script/_menus", "menu_main\r\nmenu_pause\r\n");
  write("levels/_levels", "arena\r\nintro\r\nboot\r\n");
  // The boot level's data file holds only a line break, which the check treats as a level that
  // places nothing, so it raises no problem.
  write("levels/boot", "\r\n");
  write("levels/boot.nut", "");
  // Three archetypes are placed: robot and miner have .gof files, siren does not.
  write("levels/arena", "robot\r\n{\r\n  Text:instance = boss\r\n}\r\nminer\r\n{}\r\nsiren\r\n{}\r\n");
  // This file covers every call kind: the bank and the camera script are missing from this folder,
  // while the script named in the comment and robot.txt on the modelfile line are found. Of each
  // pair of clips, events, bones, menus and levels, one is known and one is not, the empty menu
  // name is passed over, and "mine" has a .gof.
  write("levels/intro.nut",
        "camera.switchScript(\"camera_a2orbit.nut\");\n"
        "gSound.LoadBank(\"Quarrymoor.bnk\"); // \"event_a2_robot.nut\"\n"
        "ui.addStatic(\"ui/bar.png\"); modelfile = robot.txt\n"
        "m.ChangeAnimNOW(\"robot_idle\"); m.blendToAnim(\"robot_dance\");\n"
        "gSound.PostEvent(\"bighit\", 1, 0); playGlobal(\"player_sneeze\");\n"
        "gFactory.getBonePos(\"Bone_Head\"); gFactory.attachObjectToBone(o, \"Bone_Hand_\" + side, true);\n"
        "gFactory.getBonePos(\"Bone_Tail\"); gFactory.getBonePos(\"Bone_Han\");\n"
        "gUserInterface.openBaseMenu(\"menu_main\"); gUserInterface.openBaseMenu(\"\");\n"
        "gUserInterface.open(\"menu_options\"); gFactory.switchLevel(\"arena\"); gFactory.switchLevel(\"credits\");\n"
        "gFactory.createObject(\"mine\");\n");
  // One behaviour has a script and one does not, Wings is not a component kind, and of the two
  // maps asked for only robot_d.png exists.
  write("objects/robot.gof",
        "robot\r\n{\r\n  behaviors|Text\r\n  {\r\n    event_a2_robot\r\n    event_a2_dance\r\n  }\r\n"
        "  Transform\r\n  {}\r\n  Wings\r\n  {}\r\n"
        "  gfxModel\r\n  {\r\n    Text:modelfile = robot.txt\r\n    u1:hasmultanims = 1\r\n    u1:hasd = 1\r\n"
        "    u1:hase = 1\r\n  }\r\n}\r\n");
  // The first model is a single .bin that exists; the second is reported before any load, and its
  // name is missed by the file-name scan because fbx is not one of the extensions it matches.
  write("objects/mine.gof", "mine\r\n{\r\n  gfxModel\r\n  {\r\n    Text:modelfile = mine_0.bin\r\n  }\r\n"
                            "  gfxModel\r\n  {\r\n    Text:modelfile = mine.fbx\r\n  }\r\n}\r\n");
  write("objects/pedestal.gof", "plinth\r\n{}\r\n");
  // nobody_0.bin is reported twice: once by the file-name scan and once because its mesh does not
  // load.
  write("objects/miner.gof", "miner\r\n{\r\n  Data\r\n  {\r\n  }\r\n  gfxModel\r\n  {\r\n"
                             "    Text:modelfile = nobody_0.bin\r\n  }\r\n}\r\n");

  Known known;
  known.clips = {"robot_idle"};
  known.bones = {"Bone_Head", "Bone_Hand_L", "Bone_Hand_R"};
  known.isEvent = [](const std::string& event) { return event == "bighit"; };
  // A model loads when its file exists in the scratch mesh folder and the list flag agrees with a
  // .txt extension.
  known.meshOf = [&](const std::string& file, bool asList) {
    const bool loads = fs::exists(scratch / "mesh" / file) && asList == file.ends_with(".txt");
    return loads ? meshNamesFromFile(file).mesh : std::string();
  };
  std::vector<std::string> problems = contentProblems(scratch, known);
  // Sorted because the order the directories are walked in is unspecified.
  std::sort(problems.begin(), problems.end());
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "levels/_levels: level intro has no intro",
                          "levels/arena: archetype siren",
                          "levels/intro.nut: Quarrymoor.bnk",
                          "levels/intro.nut: bone Bone_Han",
                          "levels/intro.nut: bone Bone_Tail",
                          "levels/intro.nut: camera_a2orbit.nut",
                          "levels/intro.nut: clip robot_dance",
                          "levels/intro.nut: level credits",
                          "levels/intro.nut: menu menu_options",
                          "levels/intro.nut: sound event player_sneeze",
                          "objects/mine.gof: mine.fbx would be converted while the game plays",
                          "objects/miner.gof: mesh nobody_0.bin does not load",
                          "objects/miner.gof: nobody_0.bin",
                          "objects/pedestal.gof: no node pedestal",
                          "objects/robot.gof: behaviour event_a2_dance",
                          "objects/robot.gof: component kind Wings",
                          "objects/robot.gof: map robot_e.png",
                          "script/_menus: menu menu_pause has no script",
                      }));
  fs::remove_all(scratch);
}
