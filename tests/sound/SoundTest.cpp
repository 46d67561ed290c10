// The sound system on a recording output: start-up with "Init.bnk" and
// "GLOBAL_SOUND", the fatal stop without it, speakers placed every frame, and
// the script class "Sound" with its game-object arithmetic (id + 2, -1).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "objects/DataNode.h"
#include "objects/Factory.h"
#include "objects/FactoryScript.h"
#include "objects/Object.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"
#include "sound/Sound.h"
#include "sound/Speaker.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick::testing {
namespace {

using audio::Result;
using Record = audio::RecordingOutput::Record;

// Collects every note() call from scripts, one line each. SetUp clears it, so each test compares
// only its own output.
std::string said;
// Bound into the script root table in SetUp. Scripts pass booleans and numbers, and the
// expectations read them as true/false and decimal text.
void note(const std::string& text) { said += text + "\n"; }

// Declares the medium beep. play_menu_active plays it on any object, step plays it only when
// Surface is stone, and the trigger hit posts play_menu_active.
constexpr const char* kInitBank =
    "OSTBANK 1\n"
    "media beep beep.ogg\n"
    "state Music calm battle\n"
    "switch Surface stone grass\n"
    "event play_menu_active play:beep\n"
    "event step play:beep@Surface=stone\n"
    "trigger hit play_menu_active\n";

// The archetype has a Speaker facing +z. The factory tests expect that direction on the archetype
// and on every live copy.
constexpr const char* kRadio =
    "radio\n"
    "{\n"
    "  Transform\n"
    "  {\n"
    "    vec3:position = 0, 0, 0\n"
    "  }\n"
    "  Speaker\n"
    "  {\n"
    "    vec3:direction = 0, 0, 1\n"
    "  }\n"
    "}\n";

// A scratch folder with the sound bank and the archetype "radio", a script
// machine with the shared interface, and the sound system on a recorder.
class SoundTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's of pattern in place, so pattern becomes the folder's name. The assets
  // are written before the working directory moves there, so the sound and factory code find them
  // by relative paths.
  void SetUp() override {
    previous = std::filesystem::current_path();
    char pattern[] = "/tmp/ostrel-sound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::create_directories(dir / "assets" / "sound");
    std::filesystem::create_directories(dir / "assets" / "objects");
    std::filesystem::create_directories(dir / "assets" / "script");
    std::ofstream(dir / "assets" / "sound" / "beep.ogg", std::ios::binary) << audio::encodeToneOgg(0.25, 880.0);
    std::ofstream(dir / "assets" / "sound" / "Init.bnk") << kInitBank;
    std::ofstream(dir / "assets" / "objects" / "radio.gof") << kRadio;
    std::ofstream(dir / "assets" / "script" / "_SQVMSetup.nut") << "// nothing to set up\n";
    std::filesystem::current_path(dir);
    said.clear();

    installSound();
    vm = std::make_unique<ScriptVM>();
    registerScriptBindings(vm->vm);
    // Added after the shared bindings so each test's scripts can report values back to C++.
    bind::RootTable(vm->vm).Func("note", &note);
  }

  // The factory goes first so its objects' speakers leave the sound engine while it still runs.
  // The static factory hooks are cleared so the next test starts without them. The working
  // directory is restored before its folder is removed, and the error_code overload keeps a failed
  // removal from throwing.
  void TearDown() override {
    if (factory) factory->shutdown();
    factory.reset();
    Factory::scriptHook = nullptr;
    Factory::scriptUnhook = nullptr;
    if (sound) sound->shutdown();
    sound.reset();
    vm.reset();
    Factory::speakerSupport = {};
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void startSound() {
    // Sound calls the maker itself and keeps the output, so recorded is only a view. It is valid
    // only after init and while sound lives.
    sound = std::make_unique<Sound>([this] {
      auto out = std::make_unique<audio::RecordingOutput>();
      recorded = out.get();
      return out;
    });
    sound->init();
  }

  void startFactory() {
    installFactoryScripts();
    Factory prototype;
    factory = std::make_unique<Factory>(prototype);
    factory->init();
  }

  // ASSERT inside a helper returns only from the helper, so a failed script ends this call, not
  // the test. The script text is printed with the failure.
  void run(const std::string& text) { ASSERT_TRUE(vm->runString(text)) << text; }

  // The plays recorded since the last call: "media on object".
  std::string plays() {
    // seen persists between calls, so each call returns only records added since the last one.
    // Non-play records such as Listener are skipped but still counted. The object is cast to int64
    // so an id of -1 prints as -1.
    std::string out;
    for (; seen < recorded->records.size(); ++seen) {
      const Record& r = recorded->records[seen];
      if (r.kind == Record::Play) out += r.media + " on " + std::to_string(std::int64_t(r.object)) + "\n";
    }
    return out;
  }

  std::filesystem::path previous, dir;
  std::unique_ptr<ScriptVM> vm;
  std::unique_ptr<Factory> factory;
  std::unique_ptr<Sound> sound;
  audio::RecordingOutput* recorded = nullptr;
  // Must go back to 0 whenever startSound makes a new recorder.
  size_t seen = 0;
};

TEST_F(SoundTest, StartUpLoadsInitBankAndRegistersGlobalSoundThenShutDownStopsTheEngine) {
  EXPECT_EQ(Sound::instance, nullptr);
  startSound();
  EXPECT_EQ(Sound::instance, sound.get());
  EXPECT_EQ(sound->getName(), "Sound");
  EXPECT_EQ(soundEngine().loadedBanks(), (std::vector<std::string>{"Init.bnk"}));
  // Game object 2 is registered at init before any speaker exists, and the global event below
  // plays on it.
  EXPECT_TRUE(soundEngine().isRegistered(2));
  run("note(gSound.PostGlobalEvent(\"play_menu_active\", 0) != 0);");
  EXPECT_EQ(said, "true\n");
  EXPECT_EQ(plays(), "beep on 2\n");

  // Shutdown must clear the singleton as well as stop the engine.
  sound->shutdown();
  EXPECT_EQ(Sound::instance, nullptr);
  EXPECT_FALSE(soundEngine().isInitialised());
}

// Without "Init.bnk" (missing, or a folder in its place) the box says it is
// missing; a damaged one stops the game too, and its box says it is damaged.
TEST_F(SoundTest, WithoutInitBankTheFatalBoxEndsTheProcess) {
  // The threadsafe style re-runs the test binary for the child, so the forked child doesn't
  // inherit the parent's running threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the script machine has started threads
  const auto bank = dir / "assets" / "sound" / "Init.bnk";
  const char* const missing = "Full Stop Error\nMissing Sound Bank Initialization file, can not proceed loading audio "
                              "engine!\n";
  const struct {
    const char* what;
    std::function<void()> damage;
    // Because this is a regex, each backslash in a path is written as four in the C++ source,
    // which matches one.
    std::string said;  // a regular expression
  } cases[] = {
      {"missing", [&] { std::filesystem::remove(bank); },
       std::string("Sound: bank \"Init.bnk\" is not in \"assets\\\\sound\\\\\"\n") + missing},
      {"a folder", [&] { std::filesystem::create_directory(bank); },
       std::string("Sound: bank \"assets\\\\sound\\\\Init.bnk\": it is a folder, not a file\n") + missing},
      {"damaged", [&] { std::ofstream(bank) << "OSTBANK 1\nevent e play:nothing\n"; },
       "line 2: media \"nothing\" is not declared\nFull Stop Error\nDamaged Sound Bank Initialization file "
       "assets\\\\sound\\\\Init.bnk, can not proceed loading audio engine!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all first, so the folder from the second case doesn't stay for the third.
    std::filesystem::remove_all(bank);
    c.damage();
    // The child must exit with 255 and print stderr matching the case's regex. The parent's sound
    // system is never started here.
    EXPECT_EXIT(
        {
          Sound lonely;
          lonely.init();
        },
        ::testing::ExitedWithCode(255), c.said);
  }
}

// A damaged or missing medium is one line, and the game plays on without
// that sound: only a missing or unreadable "Init.bnk" stops it.
TEST_F(SoundTest, ADamagedMediumOfTheInitBankCostsOnlyItsSound) {
  // Empty file, the first half of a valid tone, or no file at all; the bank itself stays intact
  // each time.
  for (const char* damage : {"empty", "cut", "missing"}) {
    SCOPED_TRACE(damage);
    const auto medium = dir / "assets" / "sound" / "beep.ogg";
    const std::string tone = audio::encodeToneOgg(0.25, 880.0);
    std::filesystem::remove(medium);
    if (std::string(damage) != "missing")
      std::ofstream(medium, std::ios::binary) << (std::string(damage) == "cut" ? tone.substr(0, tone.size() / 2) : "");
    ::testing::internal::CaptureStderr();
    // startSound makes a new recorder, so the play index starts over.
    seen = 0;
    startSound();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(soundEngine().loadedBanks(), (std::vector<std::string>{"Init.bnk"}));
    // find takes plain text, so the path has single backslashes here, unlike the regexes above.
    EXPECT_NE(said.find("Sound: bank \"assets\\sound\\Init.bnk\" line 2: media file \"beep.ogg\": "),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Full Stop Error"), std::string::npos) << said;
    run("note(gSound.PostGlobalEvent(\"play_menu_active\", 0) != 0);");
    // The event still posts, but with its medium gone no Play record appears.
    EXPECT_EQ(plays(), "") << "nothing plays it";
    sound->shutdown();
    // Shut down and dropped, so the next round's startSound builds a fresh system over the newly
    // damaged file.
    sound.reset();
  }
}

// The bank a script loads says why it did not load, as "Init.bnk" does, and
// an event no loaded bank has is said once when it is posted.
TEST_F(SoundTest, AScriptsBankSaysWhyItDidNotLoad) {
  startSound();
  std::ofstream(dir / "assets" / "sound" / "Half.bnk") << "OSTBANK 2\nevent half play:gon";
  ::testing::internal::CaptureStderr();
  run("note(gSound.LoadBank(\"Half.bnk\"));");
  run("note(gSound.LoadBank(\"Gone.bnk\"));");
  // The event is posted three times, but the stderr expected below holds its warning once.
  run("gSound.PostGlobalEvent(\"half\", 0); gSound.PostGlobalEvent(\"half\", 0); gSound.PostEvent(\"half\", 0, 0);");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Sound: bank \"assets\\sound\\Half.bnk\" line 2: media \"gon\" is not declared\n"
            "Sound: bank \"Gone.bnk\" is not in \"assets\\sound\\\"\n"
            "Sound: event \"half\" is in no loaded bank; posting it plays nothing\n");
  // LoadBank answers false for both the damaged bank and the missing one.
  EXPECT_EQ(said, "false\nfalse\n");
}

// A speaker's game object is its owner's id plus 2: object 5 gets 7 and object 6 gets 8.
TEST_F(SoundTest, SpeakersOnObjectsFiveAndSixUseGameObjectsSevenAndEightAndMoveEveryFrame) {
  startSound();
  Object five("robot", 5, "robot0"), six("siren", 6, "siren0");
  auto a = std::make_unique<Speaker>(), b = std::make_unique<Speaker>();
  EXPECT_EQ(a->direction, (Vec3{0, 0, 0}));
  a->owner = &five;
  b->owner = &six;
  b->direction = {1, 0, 0};
  a->attach();
  b->attach();
  // The system lists speakers in attach order.
  EXPECT_EQ(sound->speakers, (std::vector<Speaker*>{a.get(), b.get()}));
  EXPECT_TRUE(soundEngine().isRegistered(7));
  EXPECT_TRUE(soundEngine().isRegistered(8));

  // Paused or not, the system places them every frame.
  const struct {
    Vec3 five, six;
  } frames[] = {{{1, 2, 3}, {4, 5, 6}}, {{1, 2, 4}, {4, 5, 6}}, {{-7, 0, 0}, {0, 0, 9}}};
  int renders = 0;
  for (const auto& f : frames) {
    five.position = f.five;
    six.position = f.six;
    sound->update();
    ++renders;
    ASSERT_NE(soundEngine().placementOf(7), nullptr);
    // A placement is position then direction, and a's direction stays at the default zero.
    EXPECT_EQ(*soundEngine().placementOf(7), (audio::Placement{{f.five.x, f.five.y, f.five.z}, {0, 0, 0}}));
    EXPECT_EQ(*soundEngine().placementOf(8), (audio::Placement{{f.six.x, f.six.y, f.six.z}, {1, 0, 0}}));
    // Each update renders once, so the count follows the frame number.
    EXPECT_EQ(recorded->renders, renders);
  }
  // Placed before the post, so the engine already holds {1, 2, 4} for game object 7.
  five.position = {1, 2, 4};
  sound->update();

  // A sound posted on the object starts where it stands.
  run("gSound.PostEvent(\"play_menu_active\", 5, 0);");
  EXPECT_EQ(recorded->records.back().placement.position, (audio::Vector{1, 2, 4}));

  a->detach();
  EXPECT_FALSE(soundEngine().isRegistered(7));
  EXPECT_EQ(sound->speakers, (std::vector<Speaker*>{b.get()}));
  // Destruction alone must unregister game object 8 and drop the speaker from the list.
  b.reset();  // destruction leaves without a detach
  EXPECT_FALSE(soundEngine().isRegistered(8));
  EXPECT_TRUE(sound->speakers.empty());
  // a was already detached, so deleting it now touches neither the engine nor the list.
  a.reset();
}

TEST_F(SoundTest, TheScriptMethodsPassGameObjectsAndResults) {
  startSound();
  // Playing ids count up from 1. The object id 0.7 lands on game object 2 just as 0 does. Results
  // are compared as the script prints them, in order.
  run(R"(
    local a = gSound.PostEvent("play_menu_active", 0, 0);
    local b = gSound.PostEvent("play_menu_active", 0.7, 0.2);
    local c = gSound.PostGlobalEvent("play_menu_active", 0);
    note(a + " " + b + " " + c);
    note(gSound.PostEvent("no_such_event", 0, 0));
    note(gSound.GetPlayPosition(a));
    gSound.ForceReRender();
    note(gSound.GetPlayPosition(12345));
    note(gSound.LoadBank("Init.bnk") + " " + gSound.LoadBank("Missing.bnk") + " " + gSound.UnloadBank("Missing.bnk"));
    note(gSound.SetState("Music", "battle") + " " + gSound.SetState("Music", "loud"));
    note(gSound.SetSwitch("Surface", "stone", 0) + " " + gSound.SetSwitch("Surface", "stone", 40));
    local p = ScriptVec3(), f = ScriptVec3(), t = ScriptVec3();
    p.Set(1, 2, 3); f.Set(0, 0, 1); t.Set(0, 1, 0);
    note(gSound.SetListenerPosition(p, f, t));
    note(gSound.ForceReRender());
  )");
  EXPECT_EQ(said, "1 2 3\n0\n0\n0\nfalse false false\n1 6\n1 7\n1\n1\n");
  // All three plays are on the global game object 2.
  EXPECT_EQ(plays(), "beep on 2\nbeep on 2\nbeep on 2\n");
  const Record& l = recorded->records.back();
  EXPECT_EQ(l.kind, Record::Listener);
  // The listener record holds forward, then top, then position, while the script passes position
  // first.
  EXPECT_EQ(l.listener, (audio::ListenerPlacement{{0, 0, 1}, {0, 1, 0}, {1, 2, 3}}));
}

// The first created object gets id 1, so its trigger plays on game object 3. Id 99 is held by no
// object, so its trigger plays on -1.
TEST_F(SoundTest, TriggersGoOnTheObjectWhenTheFactoryHoldsItElseOnNoObject) {
  startSound();
  startFactory();
  run(R"(
    ::radio <- gFactory.createObject("radio");
    note(radio.getID());
    gSound.PostTrigger("hit", radio.getID());
    gSound.PostTrigger("hit", 99);
  )");
  ASSERT_EQ(said, "1\n");
  EXPECT_EQ(plays(), "beep on 3\nbeep on -1\n");
}

TEST_F(SoundTest, TheFactoryMakesSpeakersFromDataFilesAndCopiesThem) {
  startSound();
  startFactory();
  // The factory has a creator for Speaker once both systems are running.
  EXPECT_NE(factory->creatorsByName.at("Speaker"), nullptr);
  run("::radio <- gFactory.createObject(\"radio\");");
  Speaker* speaker = factory->archetypes.at("radio")->getComponent<Speaker>();
  ASSERT_NE(speaker, nullptr);
  EXPECT_EQ(speaker->direction, (Vec3{0, 0, 1}));
  Object* live = factory->getObjectByID(1);
  ASSERT_NE(live, nullptr);
  Speaker* copy = live->getComponent<Speaker>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->direction, (Vec3{0, 0, 1}));
  // Only the live copy attaches. The archetype's speaker, read from the same data, stays out of
  // the system.
  EXPECT_EQ(sound->speakers, (std::vector<Speaker*>{copy})) << "an archetype's speaker joins no system";
  EXPECT_TRUE(soundEngine().isRegistered(3));

  DataNode node;
  // false writes the speaker into the node as one child named Speaker, holding direction.
  copy->serialize(node, false);
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_EQ(node.children[0]->name, "Speaker");
  const Vec3* written = node.children[0]->find<Vec3>("direction");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(*written, (Vec3{0, 0, 1}));
  Speaker unchanged;
  unchanged.direction = {7, 7, 7};
  DataNode empty;
  // true reads from the node, and an empty node leaves the direction unchanged.
  unchanged.serialize(empty, true);
  EXPECT_EQ(unchanged.direction, (Vec3{7, 7, 7}));
}

TEST_F(SoundTest, AnArchetypesSpeakerGoingAwayLeavesGlobalSoundAlone) {
  // Archetypes have object id 0, whose game object is GLOBAL_SOUND's: a
  // speaker that never joined must not unregister it when it is deleted.
  startSound();
  startFactory();
  run("::radio <- gFactory.createObject(\"radio\");");
  ASSERT_NE(factory->archetypes.at("radio")->getComponent<Speaker>(), nullptr);
  factory->shutdown();
  factory.reset();
  // Shutting the factory down unregisters the live radio's game object 3 but keeps 2, and global
  // events still get a playing id.
  EXPECT_FALSE(soundEngine().isRegistered(3));
  EXPECT_TRUE(soundEngine().isRegistered(2));
  EXPECT_NE(sound->postGlobalEvent("play_menu_active", 0), audio::kInvalidPlayingId);
}

TEST_F(SoundTest, TheFactoryAnswersAnObjectsSpeaker) {
  // An archetype with no Speaker, so getSpeaker must answer null for it.
  std::ofstream(dir / "assets" / "objects" / "crate.gof") << "crate\n{\n  Transform\n  {\n    vec3:position = 0, 0, 0\n  }\n}\n";
  startSound();
  startFactory();
  run(R"(
    local radio = gFactory.createObject("radio");
    note(gFactory.getSpeaker(radio) instanceof Speaker);
    note(gFactory.getSpeaker(gFactory.createObject("crate")) == null);
    try { Speaker(); } catch (e) { note(e); }
    local methods = 0;
    foreach (k, v in Speaker) if (k != "constructor" && typeof v == "function") ++methods;
    note(methods);
  )");
  // Scripts get Speaker objects only through the factory. The class can't be built from a script
  // and offers no methods.
  EXPECT_EQ(said, "true\ntrue\nthe class 'Speaker' has no script constructor\n0\n");
}

TEST_F(SoundTest, ASoundDeviceThatFailsToOpenIsOneLineAndTheGamePlaysOnSilent) {
  // The config sends the ALSA driver to a device name that doesn't exist. The variables are set
  // inside the child, so the parent process keeps its own audio setup.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // OpenAL reads its driver once per process
  const std::string conf = (dir / "alsoft.conf").string();
  std::ofstream(conf) << "[alsa]\ndevice = ostrel-no-such-device\n";
  // Exit code 0 means a global event still got a valid playing id without a device. The only
  // output allowed is the single warning line.
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "alsa", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        unsetenv("ALSOFT_LOGLEVEL");
        Sound silent;
        silent.init();
        bool posted = silent.postGlobalEvent("play_menu_active", 0) != audio::kInvalidPlayingId;
        silent.shutdown();
        std::exit(posted ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      ::testing::StrEq("Sound: no sound device opened; the game plays without sound\n"));
}

}  // namespace
}  // namespace Thornwick::testing
