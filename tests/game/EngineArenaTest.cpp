// The fight on the engine's own classes: the arena's objects made by the
// factory from the fixture archetypes and behaviours of
// tests/game/fixtures/arena, skinned models whose mesh lists carry the clips
// the fight names, the fixture camera scripts, the sound system on a
// recording output with a bank that plays one media per fight event, the
// input system's vibration queue, the particles and the overlay of a
// graphics system on the recording null Direct3D. The behaviours drive
// "robot" and "update" (the robot's update runs robot.update, the player's
// control behaviours run the "update" table); the test steps the frames and
// lands the player's blows through the script table.
#include <algorithm>
#include <filesystem>

#include "FightFrames.h"
#include "core/Random.h"
#include "game/BossFight.h"
#include "game/GameScript.h"
#include "game/PlayerFunctions.h"
#include "graphics/Camera.h"
#include "graphics/OverlayRenderer.h"
#include "graphics/ParticleManager.h"
#include "graphics/PngWriter.h"
#include "graphics/SceneFixture.h"
#include "graphics/gfxModel.h"
#include "input/Input.h"
#include "objects/DataComponent.h"
#include "physics/Body.h"
#include "physics/PhysicsInstall.h"
#include "platform/audio/SoundEngine.h"
#include "script/ScriptGlobal.h"
#include "sound/Sound.h"
#include "sound/Speaker.h"
#include "tests/input/InputFixture.h"

using namespace Thornwick;
using Thornwick::testing::expiryFrame;
using Notes = std::vector<std::string>;

namespace {

// The fight's sound events, each playing a media of its own name.
const char* const kEvents[] = {"a2_music_play", "phase1", "phase2", "phase3", "crush", "dontmove1", "dontmove2",
                               "robot_crush", "robot_donot_move", "robot_dontmove_mineral", "onepound",
                               "robot_f_evalcomp", "robot_f_resistant", "robot_f_restest", "powerdown", "powerup",
                               "bighit", "rapid", "platform_clank", "platform1", "platform2", "platform3",
                               "robot_decimate", "laser_charge", "robot_melted", "player_falls"};

const char* const kRobotClips[] = {"robot_idle", "robot_sweep", "robot_powerdown", "robot_off", "robot_powerup",
                                   "robot_ouchsm", "robot_ouchlg", "robot_smashclosed", "robot_fall", "robot_stuck",
                                   "robot_smash", "robot_goddtell", "robot_godd", "robot_pound", "robot_poundfar",
                                   "robot_winfall"};
const char* const kHeroClips[] = {"hero_idle", "hero_sprint", "hero_death", "hero_fall", "hero_win"};
const char* const kPlatformSuffixes[] = {"_shake", "_static", "_fall", "_hang", "_up"};

// A skinned quad of two bones with one animation; its name comes from the
// file's name.
meshtest::Bytes rig() {
  meshtest::Bytes b;
  b.u32(1).u32(4).u32(6);
  b.vertex(1, -1, 1, 0).vertex(1, 1, 1, 0).vertex(1, 1, -1, 0).vertex(1, -1, -1, 0);
  for (uint32_t i : {0u, 3u, 2u, 0u, 2u, 1u}) b.u32(i);
  b.u32(2).bone(-1, "root").bone(0, "hand", 2);
  b.u32(1).animation("clip", 2, 2);
  return b;
}

class EngineArenaTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    installGame();
    installPhysics();
    installSound();
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    Core& core = Core::instance();
    for (const char* e : {"attach", "detach", "update", "p1_hit", "game_over", "player_win", "robot_fistMineToggle"})
      core.scriptEvents[e] = e;
    std::filesystem::copy(std::filesystem::path(OSTREL_ROOT_DIR) / "tests/game/fixtures/arena/assets", dir / "assets",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    writeModel("robot", {std::begin(kRobotClips), std::end(kRobotClips)});
    writeModel("hero", {std::begin(kHeroClips), std::end(kHeroClips)});
    for (const char* q : {"bl", "fl", "fr", "br"}) {
      const std::string name = std::string("a2platform") + q;
      std::vector<std::string> clips;
      for (const char* suffix : kPlatformSuffixes) clips.push_back(name + suffix);
      writeModel(name, clips);
    }
    writeMesh("gearbox_1.bin", meshtest::quad(0));
    pngtest::writePng(dir / "assets" / "texture" / "black.png", 2, 2, std::vector<uint32_t>(4, 0xFF000000u));
    writeSoundBank();

    sound = std::make_unique<Sound>([this] {
      auto made = std::make_unique<audio::RecordingOutput>();
      output = made.get();
      return made;
    });
    sound->init();
    input = std::make_unique<Input>(pointer);
    input->init();

    bossFight() = BossFight{};
    resetPickupIndicator();
    seedRandom(1);
    core.frameNumber = 1000;
    ScriptGlobal::getInstance()->bossId = ScriptGlobal::getInstance()->player1Id = -1;
    robot = make("robot");
    player = make("player");
    for (const char* part : {"a2platformbl", "a2platformfl", "a2platformfr", "a2platformbr", "gearbox", "siren"})
      make(part);
    player->setPosition({100, 0, 200});
    scenetest::notes.clear();
  }

  void TearDown() override {
    if (input) input->shutdown();
    if (sound) sound->shutdown();
    SceneFixture::TearDown();
    input.reset();
    sound.reset();
    bossFight() = BossFight{};
    resetPickupIndicator();
    Core::instance().frameNumber = 0;
    Core::instance().scriptEvents.clear();
  }

  // A mesh list: a base rig and one file per clip.
  void writeModel(const std::string& name, const std::vector<std::string>& clips) {
    std::string list = name + "_base_1.bin\n";
    writeMesh(name + "_base_1.bin", rig());
    for (const std::string& clip : clips) {
      writeMesh(clip + "_1.bin", rig());
      list += clip + "_1.bin\n";
    }
    writeFile("assets/mesh/" + name + ".lst", list);
  }
  void writeSoundBank() {
    std::string bank = "OSTBANK 1\n";
    for (const char* e : kEvents) bank += std::string("media ") + e + " tone.ogg\n";
    for (const char* e : kEvents) bank += std::string("event ") + e + " play:" + e + "\n";
    writeFile("assets/sound/Init.bnk", bank);
    writeFile("assets/sound/tone.ogg", audio::encodeToneOgg(0.05, 440.0));
  }

  // One frame of the game's systems that the fight meets: messages, the
  // sound, then every object's "update" (the robot's runs the fight). The
  // 2D requests are read by the cases and then dropped, as a draw would.
  void frame() {
    Core& core = Core::instance();
    ++core.frameNumber;
    graphics->overlay->clearRequests();
    core.eventHandler.update();
    sound->update();
    factory->update();
  }
  void runTo(uint32_t at) {
    while (now() < at) frame();
  }
  uint32_t now() const { return Core::instance().frameNumber; }
  void script(const std::string& text) { ASSERT_TRUE(vm->runString(text)) << text; }

  static Data& data(Object* object) { return *object->getComponent<Data>(); }
  static AnimationController& clips(Object* object) { return *object->getComponent<gfxModel>()->mesh->controller; }
  static std::string playing(Object* object) { return clips(object).current->name; }
  static std::string queued(Object* object) {
    const AnimationController& c = clips(object);
    return c.changePending && c.requested ? c.requested->name : "";
  }
  // The media played on the robot's sound-engine object since the last call.
  Notes robotSounds() {
    Notes out;
    for (size_t i = soundsSeen; i < output->records.size(); ++i) {
      const auto& r = output->records[i];
      if (r.kind == audio::RecordingOutput::Record::Play && r.object == soundObjectOf(robot->id))
        out.push_back(r.media);
    }
    soundsSeen = output->records.size();
    return out;
  }
  // The fight's letterbox bars this frame: (y, height).
  std::vector<std::pair<float, float>> bars() const {
    std::vector<std::pair<float, float>> out;
    for (const OverlaySprite& s : graphics->overlay->sprites)
      if (s.x == 0.5f && s.width == 1.0f) out.emplace_back(s.y, s.height);
    return out;
  }
  Notes takeNotes() {
    Notes out;
    out.swap(scenetest::notes);
    return out;
  }
  Object* objectNamed(const std::string& archetype) {
    for (auto& [id, object] : factory->objects)
      if (object->getArchetype() == archetype) return object;
    return nullptr;
  }
  std::vector<Object*> objectsNamed(const std::string& archetype) {
    std::vector<Object*> out;
    for (auto& [id, object] : factory->objects)
      if (object->getArchetype() == archetype) out.push_back(object);
    return out;
  }
  // The systems of the particle manager with that name, oldest first.
  std::vector<ParticleSystem*> particles(const std::string& name) {
    std::vector<ParticleSystem*> out;
    for (auto& system : graphics->particleManager->active)
      if (system->name == name) out.push_back(system.get());
    return out;
  }

  Thornwick::testing::FakeInputPlatform pointer;
  std::unique_ptr<Input> input;
  std::unique_ptr<Sound> sound;
  audio::RecordingOutput* output = nullptr;
  size_t soundsSeen = 0;
  Object* robot = nullptr;
  Object* player = nullptr;
};

TEST_F(EngineArenaTest, FromTheIntroThroughAPoundAndAHitToThePlayersDeath) {
  const uint32_t start = now();
  script("robot.create(); robot.pause();");  // as the level starts the fight
  frame();
  // The intro: camera, clip, music and voice, a rumble, the bars opening.
  EXPECT_EQ(takeNotes(), Notes{"camera orbit"});
  EXPECT_EQ(playing(robot), "robot_sweep");
  EXPECT_EQ(robotSounds(), (Notes{"a2_music_play", "phase1"}));
  EXPECT_EQ(input->vibrationQueue().size(), 1u);
  const auto opening = bars();
  ASSERT_EQ(opening.size(), 2u);
  EXPECT_EQ(opening[0], (std::pair<float, float>{0, 0.01f}));
  EXPECT_EQ(opening[1], (std::pair<float, float>{1, 0.01f}));
  EXPECT_NE(graphics->overlay->sprites[0].texture, nullptr) << "black.png";

  // The wait, 5.2 s later; the ready 4 s after it gives the player control.
  const uint32_t wait = expiryFrame(start, start + 1, 5.2f);
  runTo(wait);
  EXPECT_EQ(playing(robot), "robot_powerdown");
  EXPECT_EQ(queued(robot), "robot_off");
  EXPECT_EQ(robotSounds(), Notes{"robot_f_evalcomp"});
  const uint32_t ready = expiryFrame(start, wait, 4);
  runTo(ready - 1);
  EXPECT_FALSE(player->hasBehavior("event_a2_p1_input"));
  frame();
  EXPECT_EQ(queued(robot), "robot_powerup");
  EXPECT_EQ(takeNotes(), Notes{"camera close"});
  EXPECT_TRUE(player->hasBehavior("event_p1_animManager"));
  EXPECT_TRUE(player->hasBehavior("event_a2_p1_input"));

  // Under control: the behaviours run the "update" table, the animation
  // manager before the input. The player runs along +x at the sprint speed,
  // turning half the short way from 0 toward 3 pi / 2 (so past 0, wrapped);
  // the manager shows the run and the new look at the next update.
  data(player).setvec3("input_dir", {1, 0, 0});
  frame();
  EXPECT_EQ(player->position, (Vec3{104, 0, 200}));
  const float look = data(player).getf32("input_lookAngle");
  EXPECT_FLOAT_EQ(look, kTwoPi - 0.5f * (kTwoPi - 1.5f * kPi));
  frame();
  EXPECT_EQ(player->position, (Vec3{104, 0, 200})) << "input_dir was used up";
  EXPECT_EQ(playing(player), "hero_sprint");
  const Vec3 facing = player->getComponent<gfxModel>()->getDirection();
  EXPECT_NEAR(facing.x, -std::sin(look), 1e-5f);
  EXPECT_NEAR(facing.z, -std::cos(look), 1e-5f);
  frame();
  EXPECT_EQ(playing(player), "hero_idle") << "no input the update before";

  // Idle 2 s after the ready, the attack 2.5 s later, the pound 1.3 s after.
  const uint32_t idle = expiryFrame(start, ready, 2);
  const uint32_t attack = expiryFrame(start, idle, 2.5f);
  const uint32_t pound = expiryFrame(start, attack, 1.3f);
  runTo(idle);
  EXPECT_EQ(playing(robot), "robot_idle");
  robotSounds();
  runTo(attack);
  EXPECT_EQ(playing(robot), "robot_pound") << "the player is within 525";
  EXPECT_EQ(robotSounds().size(), 1u) << "a taunt";
  EXPECT_TRUE(data(robot).getbool("handsBlowMines"));
  runTo(pound);
  EXPECT_EQ(robotSounds(), Notes{"onepound"});
  // Facing the player (+x, +z): launcher 2 fires three mines, platform "fr"
  // shakes, dust lands 500 along the robot's forward.
  const std::vector<Object*> mines = objectsNamed("a2mine");
  ASSERT_EQ(mines.size(), 3u);
  EXPECT_EQ(takeNotes(), (Notes{"mine false", "mine false", "mine false"})) << "hooks before the Data";
  for (Object* mine : mines) {
    EXPECT_EQ(mine->getComponent<Body>()->current.position, (Vec3{434, 65, 450}));
    EXPECT_TRUE(mine->REQ_VAL("shootDir", "vec3"));
  }
  EXPECT_EQ(bossFight().mineList.size(), 3u);
  EXPECT_EQ(data(robot).gets32("numMines"), 3);
  Object* fr = objectNamed("a2platformfr");
  EXPECT_EQ(playing(fr), "a2platformfr_shake");
  EXPECT_EQ(queued(fr), "a2platformfr_static");
  ASSERT_EQ(particles("DUST").size(), 1u);
  const Vec3 forward = robot->getComponent<gfxModel>()->getDirection();
  EXPECT_EQ(particles("DUST")[0]->position, (Vec3{500 * forward.x, 25, 500 * forward.z}));
  // The fist message, 2 s after the attack.
  runTo(expiryFrame(start, attack, 2) + 1);
  EXPECT_EQ(takeNotes(), Notes{"fist"});

  // The player's blow through the script table: the small hit.
  script("robot.hit();");
  EXPECT_EQ(playing(robot), "robot_ouchsm");
  EXPECT_EQ(bossFight().stateCode, kStateSmallHit);

  // The pick-up billboard over the nearest mine, 50 above its Body.
  frame();
  ASSERT_EQ(particles("BILLBOARD").size(), 1u);
  EXPECT_TRUE(particles("BILLBOARD")[0]->active);
  EXPECT_EQ(particles("BILLBOARD")[0]->position.x, 434);
  EXPECT_EQ(particles("BILLBOARD")[0]->position.z, 450);

  // Health gone: the death sequence at the next update.
  script("gFactory.getData(g.getPlayer1()).sets32(\"health\", 0);");
  takeNotes();
  frame();
  const uint32_t died = now();
  EXPECT_EQ(takeNotes(), (Notes{"input detach", "animManager detach", "camera lose"}));
  EXPECT_EQ(playing(robot), "robot_goddtell");
  EXPECT_EQ(queued(robot), "robot_godd");
  EXPECT_EQ(playing(player), "hero_death");
  EXPECT_EQ(player->position, (Vec3{0, 30, 300}));
  EXPECT_EQ(player->getComponent<gfxModel>()->getDirection(), (Vec3{0, 0, -1})) << "YawTo(0)";
  // "game_over": endFight 2 s later, the message queued at the next update
  // and delivered at the start of the frame after.
  const uint32_t delivered = expiryFrame(start, died, 2) + 2;
  runTo(delivered - 1);
  EXPECT_EQ(takeNotes(), Notes{});
  frame();
  EXPECT_EQ(takeNotes(), Notes{"game_over"});
  EXPECT_TRUE(bossFight().mineList.empty());
}

TEST_F(EngineArenaTest, ThreePhasesOfBlowsToTheVictory) {
  const uint32_t start = now();
  script("robot.create(); robot.pause();");
  Object* laserA = nullptr;
  Notes seen;
  uint32_t won = 0, victory = 0;
  bool sparks = false, sunk = false, chainDropped = false, lasersOn = false;
  for (int i = 0; i < 12000 && !won; ++i) {
    frame();
    const BossFight& f = bossFight();
    // Laser A comes within 300 of the player, where the intro put them.
    if (!laserA && f.laserA) {
      laserA = factory->getObjectByID(f.laserA);
      ASSERT_NE(laserA, nullptr);
      EXPECT_EQ(laserA->getArchetype(), "a2goddLaser");
      EXPECT_EQ(player->position, (Vec3{350, 0, 300}));
      laserA->setPosition({350, 0, 250});
    }
    sparks = sparks || !particles("SPARKS").empty();
    if (f.phase == 1 && f.platformDown[2]) {
      sunk = true;
      EXPECT_EQ(playing(objectNamed("a2platformfr")), "a2platformfr_fall");
    }
    if (f.phase == 2 && f.stateCode == kStateWait && !chainDropped) {
      chainDropped = true;
      EXPECT_EQ(queued(objectNamed("a2platformbl")), "a2platformbl_hang");
      EXPECT_EQ(queued(objectNamed("a2platformbr")), "a2platformbr_hang");
    }
    for (const std::string& n : takeNotes()) {
      if (n == "laser on a2goddLaser") lasersOn = true;
      if (n == "player_win" && !won) won = now();
      seen.push_back(n);
    }
    // The blows: in idle, and while exposed.
    if ((f.stateCode == kStateIdle || f.stateCode == kStateExposed) && f.vulnerable) script("robot.hit();");
    if (f.stateCode == kStateVictory && !victory) victory = now();
    if (f.stateCode == kStateVictory && playing(robot) == "robot_off") {
      EXPECT_EQ(playing(player), "hero_win");
      EXPECT_EQ(queued(player), "hero_idle");
      EXPECT_EQ(player->position, (Vec3{0, 30, 300}));
    }
  }
  EXPECT_TRUE(sparks) << "phase 1's counter sends finger sparks";
  EXPECT_TRUE(sunk) << "phase 2's exposed sinks the faced platform";
  EXPECT_TRUE(chainDropped) << "phase 3's intro drops two platforms";
  EXPECT_TRUE(lasersOn);
  EXPECT_EQ(bossFight().stateCode, kStateVictory);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "camera win"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "laser off a2goddLaser"), seen.end()) << "shut off at the victory";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "camera orbit"), 3) << "one intro per phase";
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "game_over"), seen.end());
  EXPECT_EQ(objectsNamed("a2laser").size(), 1u);
  ASSERT_NE(victory, 0u);
  EXPECT_EQ(won, expiryFrame(start, victory, 3) + 1) << "3 s after the victory, delivered a frame later";
}

}  // namespace
