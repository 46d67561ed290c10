// Levels: the level list, level files placing objects from archetypes,
// level scripts, switching, unloading and saving. Level files, scripts and
// lists are written by each case into the scratch folder's assets/levels.
// The physics library's bodies are installed, as the game does: a level
// places only objects with a Body (the crates have one, the lamps none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "FactoryFixture.h"
#include "core/RawStore.h"
#include "objects/Level.h"
#include "platform/os/Files.h"
#include "physics/Body.h"
#include "physics/BoundingVolume.h"
#include "physics/PhysicsInstall.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

class FactoryLevelTest : public FactoryFixture {
 protected:
  void SetUp() override {
    installPhysics();
    FactoryFixture::SetUp();
    vm->runString("::level <- {};");
    std::filesystem::create_directories(dir / "assets" / "levels");
  }
  void TearDown() override {
    FactoryFixture::TearDown();
    Factory::bodySupport = {};
  }

  void writeLevelFile(const std::string& name, const std::string& text) const {
    std::ofstream(dir / "assets" / "levels" / name, std::ios::binary) << text;
  }

  // A level script whose load and unload note "<name> load" and
  // "<name> unload", and whose run notes "<name> script".
  void writeNotingLevelScript(const std::string& name) const {
    writeLevelFile(name + ".nut", "note(\"" + name + " script\");\n"
                                  "level.load <- function() { note(\"" + name + " load\"); }\n"
                                  "level.unload <- function() { note(\"" + name + " unload\"); }\n");
  }

  std::string readFile(const std::string& name) const {
    std::ifstream in(dir / "assets" / "levels" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void eventsReady() { EXPECT_TRUE(factory->handleMessage("EventsReady", RawStore(), 0, 0)); }

  std::vector<std::string> instanceNames() const {
    std::vector<std::string> names;
    for (const auto& [id, object] : factory->objects) names.push_back(object->instanceName);
    return names;
  }

  static std::string crateNode(const std::string& instance, const std::string& position) {
    return "crate\r\n{\r\n  Text:instance=" + instance + "\r\n  vec3:position=" + position +
           "\r\n  vec3:scale=1,1,1\r\n  Quat:orient=1,0,0,0\r\n}\r\n";
  }
};

TEST_F(FactoryLevelTest, EventsReadyRunsEveryScriptAndLoadsTheFirstLevel) {
  writeLevelFile("_levels", "a\r\n\r\n  b\r\n");
  writeNotingLevelScript("a");
  writeNotingLevelScript("b");
  writeLevelFile("a", crateNode("boxA", "1,2,3"));
  writeLevelFile("b", crateNode("boxB", "4,5,6"));
  Core::instance().gamePaused = true;
  Core::instance().levelLoaded = false;

  eventsReady();
  // Both scripts ran when the list was read; then a's objects, complete
  // with their hooks, and then a's load function.
  EXPECT_EQ(notes, (Notes{"a script", "b script", "boxA create", "boxA attach", "a load"}));
  ASSERT_EQ(factory->levels.size(), 2u);
  EXPECT_EQ(factory->levels[0]->name, "a");
  EXPECT_EQ(factory->levels[1]->path, "./assets/levels/b");
  EXPECT_EQ(factory->levelIndex, (std::map<std::string, int>{{"a", 0}, {"b", 1}}));
  EXPECT_EQ(factory->currentLevel, 0);
  EXPECT_TRUE(factory->levels[0]->loaded);
  EXPECT_FALSE(factory->levels[1]->loaded);
  EXPECT_FALSE(Core::instance().gamePaused);
  EXPECT_TRUE(Core::instance().levelLoaded);
  EXPECT_EQ(instanceNames(), (std::vector<std::string>{"boxA"}));
  EXPECT_EQ(factory->objects.begin()->second->position, (Vec3{1, 2, 3}));

  // "loadLevel" does not unload: b's objects join a's.
  notes.clear();
  ASSERT_TRUE(vm->runString("gFactory.loadLevel(\"b\");"));
  EXPECT_EQ(notes, (Notes{"boxB create", "boxB attach", "b load"}));
  EXPECT_EQ(instanceNames(), (std::vector<std::string>{"boxA", "boxB"}));
  EXPECT_EQ(factory->currentLevel, 1);
  EXPECT_TRUE(factory->levels[0]->loaded) << "nothing unloaded it";
}

TEST_F(FactoryLevelTest, TheLevelFunctionsRunWithTheLevelInPlace) {
  // level.load runs once the objects are placed and the game is unpaused;
  // level.unload while the objects are still live.
  writeLevelFile("_levels", "a\n");
  writeLevelFile("a.nut",
                 "level.load <- function() { note(\"load paused \" + g.isGamePaused() + \" box \" +"
                 " (gFactory.getObjectByID(1) != null)); }\n"
                 "level.unload <- function() { note(\"unload box \" + (gFactory.getObjectByID(1) != null)); }\n");
  writeLevelFile("a", crateNode("box", "0,0,0"));
  Core::instance().gamePaused = true;
  eventsReady();
  notes.erase(std::remove_if(notes.begin(), notes.end(), [](const std::string& n) { return n.rfind("box ", 0) == 0; }),
              notes.end());
  EXPECT_EQ(notes, (Notes{"load paused false box true"}));
  notes.clear();
  factory->unloadLevel();
  EXPECT_EQ(notes, (Notes{"unload box true"}));
  EXPECT_TRUE(factory->objects.empty());
}

TEST_F(FactoryLevelTest, ALevelNodeTakesItsEntriesByTypeAndPosition) {
  writeLevelFile("_levels", "a");
  writeLevelFile("a",
                 "crate\n{\n"
                 "  vec3:scale=1,2,3\n"
                 "  Quat:spin=0.5,0.1,0.2,0.3\n"
                 "  Text:label=named\n"
                 "  vec3:position=4,5,6\n"
                 "  Text:instance=second\n"
                 "  Quat:orient=1,0,0,0\n"
                 "  behaviors|Text\n  {\n    event_lamp\n  }\n"
                 "}\n");
  writeNotingBehavior("event_lamp", "lamp ");
  eventsReady();
  ASSERT_EQ(factory->objects.size(), 1u);
  const Object& object = *factory->objects.begin()->second;
  EXPECT_EQ(object.instanceName, "named");
  EXPECT_EQ(object.position, (Vec3{1, 2, 3})) << "the first vec3 is the position, whatever its name";
  EXPECT_EQ(object.scale, (Vec3{4, 5, 6}));
  EXPECT_EQ(object.rotation, Quaternion(0.5f, 0.1f, 0.2f, 0.3f)) << "w first";
  const Body* body = object.getComponent<Body>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->current.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(body->current.scale, (Vec3{4, 5, 6}));
  EXPECT_EQ(body->current.orientation, Quaternion(0.5f, 0.1f, 0.2f, 0.3f));
  ASSERT_NE(body->obb, nullptr);
  EXPECT_EQ(body->obb->halfExtents, (Vec3{2, 2.5f, 3})) << "the volumes rebuilt from the scale";
  EXPECT_TRUE(object.hasBehavior("event_crate")) << "the archetype's behaviour";
  EXPECT_TRUE(object.hasBehavior("event_lamp")) << "and the node's";
  // Behaviours run their hooks in name order: create for all, then attach.
  EXPECT_EQ(notes, (Notes{"named create", "named lamp create", "named attach", "named lamp attach"}));
}

TEST_F(FactoryLevelTest, ALevelNodesBehavioursAreReadOnlyFromItsFirstTextList) {
  writeLevelFile("_levels", "a");
  writeLevelFile("a",
                 "crate\n{\n  Text:instance=box\n  vec3:p=0,0,0\n  vec3:s=1,1,1\n  Quat:q=1,0,0,0\n"
                 "  tags|Text\n  {\n    wooden\n  }\n"
                 "  behaviors|Text\n  {\n    event_lamp\n  }\n"
                 "}\n");
  eventsReady();
  ASSERT_EQ(factory->objects.size(), 1u);
  const Object& object = *factory->objects.begin()->second;
  EXPECT_TRUE(object.hasBehavior("event_crate")) << "the archetype's behaviour";
  EXPECT_FALSE(object.hasBehavior("event_lamp")) << "a behaviors list after another Text list is not read";
}

TEST_F(FactoryLevelTest, NodesThatCannotMakeAWholeObjectAreSkippedWithOneLine) {
  struct Case {
    const char* what;
    const char* nodes;
    const char* report;    // the level lines, "" for none
    const char* placed;    // the placed objects' names, blank-separated
  };
  const std::string at = "Level file \"./assets/levels/a\": ";
  // A damaged file's node name can be the whole file: only its start is
  // quoted, so the line stays short.
  const std::string junk(200000, 'j');
  const std::string junkReport = "node 1 (\"" + std::string(120, 'j') +
                                 "...\") lacks an instance name (Text), a position (first vec3), a scale (second "
                                 "vec3), an orientation (Quat); it is not placed\n";
  const Case cases[] = {
      {"a node name of 200000 bytes", junk.c_str(), junkReport.c_str(), ""},
      {"complete", "crate\n{\n  Text:i=ok\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n  Quat:q=1,0,0,0\n}\n", "", "ok"},
      {"unknown archetype", "nowhere\n{\n  Text:i=x\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n  Quat:q=1,0,0,0\n}\n",
       "node 1 (\"nowhere\") names an archetype that cannot be read; it is not placed\n", ""},
      {"file without the archetype's node",
       "decoy\n{\n  Text:i=x\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n  Quat:q=1,0,0,0\n}\n",
       "node 1 (\"decoy\") names an archetype that cannot be read; it is not placed\n", ""},
      {"an archetype without a Body", "lamp\n{\n  Text:i=x\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n  Quat:q=1,0,0,0\n}\n",
       "node 1 (\"lamp\") makes an object without a Body; it is not placed\n", ""},
      {"no instance name", "crate\n{\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n  Quat:q=1,0,0,0\n}\n",
       "node 1 (\"crate\") lacks an instance name (Text); it is not placed\n", ""},
      {"no vec3", "crate\n{\n  Text:i=x\n  Quat:q=1,0,0,0\n}\n",
       "node 1 (\"crate\") lacks a position (first vec3), a scale (second vec3); it is not placed\n", ""},
      {"one vec3", "crate\n{\n  Text:i=x\n  vec3:p=1,1,1\n  Quat:q=1,0,0,0\n}\n",
       "node 1 (\"crate\") lacks a scale (second vec3); it is not placed\n", ""},
      {"no orientation", "crate\n{\n  Text:i=x\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n}\n",
       "node 1 (\"crate\") lacks an orientation (Quat); it is not placed\n", ""},
      {"no entries", "crate\n{}\n",
       "node 1 (\"crate\") lacks an instance name (Text), a position (first vec3), a scale (second vec3), an "
       "orientation (Quat); it is not placed\n",
       ""},
      {"a broken node between two whole ones",
       "crate\n{\n  Text:i=first\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n  Quat:q=1,0,0,0\n}\n"
       "crate\n{\n  Text:i=broken\n  vec3:p=1,1,1\n}\n"
       "crate\n{\n  Text:i=third\n  vec3:p=1,1,1\n  vec3:s=2,2,2\n  Quat:q=1,0,0,0\n}\n",
       "node 2 (\"crate\") lacks a scale (second vec3), an orientation (Quat); it is not placed\n", "first third"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    factory->unloadLevel();
    for (Level* level : factory->levels) delete level;
    factory->levels.clear();
    factory->levelIndex.clear();
    writeLevelFile("_levels", "a\n");
    writeLevelFile("a", c.nodes);
    notes.clear();
    ::testing::internal::CaptureStderr();
    eventsReady();
    const std::string output = ::testing::internal::GetCapturedStderr();
    // The crate's own archetype file reports its skipped component nodes.
    std::string levelLines, expected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Level file", 0) == 0) levelLines += line + "\n";
    if (*c.report) expected = at + c.report;
    EXPECT_EQ(levelLines, expected);
    EXPECT_EQ(factory->currentLevel, 0) << "the level counts as loaded";
    std::string placed;
    for (const std::string& name : instanceNames()) placed += (placed.empty() ? "" : " ") + name;
    EXPECT_EQ(placed, c.placed);
    // Nothing of a skipped node was made, so no hook of it ran.
    for (const std::string& n : notes) EXPECT_EQ(n.find("broken"), std::string::npos) << n;
  }
}

// A level file that cannot be read places nothing and is said once, however
// often the level loads; a file of blanks is no fault.
TEST_F(FactoryLevelTest, ALevelFileThatCannotBeReadIsSaidOnce) {
  writeLevelFile("_levels", "gone\nfolder\nhuge\nblank\n");
  for (const char* name : {"gone", "folder", "huge", "blank"}) writeNotingLevelScript(name);
  std::filesystem::create_directories(dir / "assets" / "levels" / "folder");
  writeLevelFile("huge", "");
  std::filesystem::resize_file(dir / "assets" / "levels" / "huge", (16u << 20) + 1);
  writeLevelFile("blank", " \r\n\t\r\n");
  ::testing::internal::CaptureStderr();
  eventsReady();
  for (int twice = 0; twice < 2; ++twice)
    for (const char* name : {"gone", "folder", "huge", "blank"}) factory->switchLevel(name);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Level file \"./assets/levels/gone\": it is missing; no object is placed\n"
            "Level file \"./assets/levels/folder\": it is a folder, not a file; no object is placed\n"
            "Level file \"./assets/levels/huge\": it is too large (16777217 bytes; a file of its kind holds at most 16 "
            "MB); no object is placed\n");
  EXPECT_EQ(factory->currentLevel, 3) << "each counts as loaded all the same";
}

// The levels the engine loads by itself must give something to load;
// when they cannot, the factory says why in one line and keeps it as the
// reason the game cannot go on (the game layer then ends the program).
TEST_F(FactoryLevelTest, ALevelListThatGivesNothingToLoadIsTheReasonTheGameCannotGoOn) {
  const std::string list = "Level list \"./assets/levels/_levels\": ";
  const struct {
    const char* what;
    const char* levels;  // null: no list; "/": a folder
    const char* script;  // the first level's ("a"), null for none
    std::string reason;
  } cases[] = {
      {"a good list", "a\n", "level.load <- function() {};\n", ""},
      {"no list", nullptr, nullptr, list + "it is missing; there is no level to load"},
      {"a folder", "/", nullptr, list + "it is a folder, not a file; there is no level to load"},
      {"an empty list", "", nullptr, list + "it names no level; there is no level to load"},
      {"blanks only", " \r\n\t\r\n", nullptr, list + "it names no level; there is no level to load"},
      {"a first level without a script", "a\n", nullptr,
       list + "its first level \"a\" has no function level.load (its script \"./assets/levels/a.nut\" did not run or "
              "define one), so nothing can start the game"},
      {"a script without level.load", "a\n", "level.unload <- function() {};\n",
       list + "its first level \"a\" has no function level.load (its script \"./assets/levels/a.nut\" did not run or "
              "define one), so nothing can start the game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    factory->haltReason.clear();
    std::error_code ec;
    std::filesystem::remove_all(dir / "assets" / "levels", ec);
    std::filesystem::create_directories(dir / "assets" / "levels");
    if (c.levels && std::string(c.levels) == "/")
      std::filesystem::create_directories(dir / "assets" / "levels" / "_levels");
    else if (c.levels)
      writeLevelFile("_levels", c.levels);
    if (c.script) writeLevelFile("a.nut", c.script);
    ::testing::internal::CaptureStderr();
    eventsReady();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(factory->haltReason, c.reason);
    if (!c.reason.empty()) EXPECT_NE(said.find(c.reason + "\n"), std::string::npos) << said;
    factory->unloadLevel();
  }
}

TEST_F(FactoryLevelTest, AnIntroThatIsNotThereOrLoadsNothingIsTheReasonTheGameCannotGoOn) {
  writeLevelFile("_levels", "a\r\n");
  writeNotingLevelScript("a");
  eventsReady();
  ::testing::internal::CaptureStderr();
  factory->loadObjectLibrary();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Level list \"./assets/levels/_levels\": it does not name \"intro\", the level behind the main menu, so "
            "the game cannot go on\n");
  EXPECT_EQ(factory->haltReason, "Level list \"./assets/levels/_levels\": it does not name \"intro\", the level "
                                 "behind the main menu, so the game cannot go on");

  factory->haltReason.clear();
  writeLevelFile("_levels", "a\r\nintro\r\n");
  writeLevelFile("intro.nut", "level.unload <- function() {};\n");
  eventsReady();
  factory->loadObjectLibrary();
  EXPECT_EQ(factory->haltReason, "Level \"intro\": it has no function level.load (its script "
                                 "\"./assets/levels/intro.nut\" did not run or define one), and without it no main "
                                 "menu opens");
  factory->haltReason.clear();
  writeNotingLevelScript("intro");
  eventsReady();
  notes.clear();
  factory->loadObjectLibrary();
  EXPECT_EQ(factory->haltReason, "");
  EXPECT_EQ(notes.back(), "intro load");
}

// Two level scripts that switch to each other from their load functions: the
// switch back to a level still loading is refused with one line, instead of
// the stack overflowing; the level switched to last stays.
TEST_F(FactoryLevelTest, LevelsThatSwitchToEachOtherEndInOneRefusedSwitch) {
  writeLevelFile("_levels", "ping\npong\n");
  writeLevelFile("ping.nut", "level.load <- function() { note(\"ping load\"); gFactory.switchLevel(\"pong\"); }\n");
  writeLevelFile("pong.nut", "level.load <- function() { note(\"pong load\"); gFactory.switchLevel(\"ping\"); }\n");
  ::testing::internal::CaptureStderr();
  eventsReady();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(notes, (Notes{"ping load", "pong load"}));
  EXPECT_NE(said.find("Level \"ping\" is asked for while it is still loading (\"ping\" -> \"pong\" -> \"ping\"); the "
                      "request is refused, and the level loaded last stays\n"),
            std::string::npos)
      << said;
  // Asked again later, from outside a load, the switch goes through.
  notes.clear();
  ::testing::internal::CaptureStderr();
  factory->switchLevel("ping");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(notes, (Notes{"ping load", "pong load"}));
}

TEST_F(FactoryLevelTest, MissingAndBrokenPartsLoadWhatThereIs) {
  // No list: nothing at all.
  eventsReady();
  EXPECT_TRUE(factory->levels.empty());
  EXPECT_EQ(factory->currentLevel, -1);

  // A level without a file still loads and runs its load function; scripts
  // that do not compile or define no functions simply have none.
  writeLevelFile("_levels", "empty\nbroken\nplain\n");
  writeNotingLevelScript("empty");
  writeLevelFile("broken.nut", "level.load <- function( {\n");
  writeLevelFile("plain.nut", "note(\"plain script\");\n");
  ::testing::internal::CaptureStderr();
  eventsReady();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(notes, (Notes{"empty script", "plain script", "empty load"}));
  EXPECT_TRUE(factory->levels[0]->loaded);
  EXPECT_EQ(factory->levels[1]->script, nullptr);
  EXPECT_TRUE(factory->levels[1]->loadFunction.IsNull());
  EXPECT_NE(factory->levels[2]->script, nullptr);
  EXPECT_TRUE(factory->levels[2]->unloadFunction.IsNull());

  notes.clear();
  factory->switchLevel("broken");
  factory->switchLevel("plain");
  EXPECT_EQ(notes, (Notes{"empty unload"}));
  EXPECT_EQ(factory->currentLevel, 2);
}

TEST_F(FactoryLevelTest, UnloadingCallsTheUnloadFunctionOnceAndDeletesWithoutHooks) {
  writeLevelFile("_levels", "a\n");
  writeLevelFile("a.nut",
                 "level.load <- function() { note(\"load\"); }\n"
                 "level.unload <- function() { note(\"unload\"); gFactory.unloadLevel(); }\n");
  writeLevelFile("a", crateNode("one", "0,0,0") + crateNode("two", "0,0,0"));
  eventsReady();
  ASSERT_EQ(factory->objects.size(), 2u);
  factory->getObjectByID(1)->destroy();
  notes.clear();

  ASSERT_TRUE(vm->runString("gFactory.unloadLevel();"));
  EXPECT_EQ(notes, (Notes{"unload"})) << "no destroy hook runs, and the unload function runs once";
  EXPECT_TRUE(factory->objects.empty());
  EXPECT_TRUE(factory->archetypes.empty());
  EXPECT_TRUE(factory->behaviors.empty());
  EXPECT_TRUE(factory->pendingDestroy.empty());
  EXPECT_EQ(factory->currentLevel, -1);
  EXPECT_FALSE(factory->levels[0]->loaded);

  notes.clear();
  factory->unloadLevel();
  EXPECT_TRUE(notes.empty());
}

TEST_F(FactoryLevelTest, SwitchingUnloadsOnlyWhenALevelIsCurrent) {
  writeLevelFile("_levels", "a\nb\nintro\n");
  for (const char* name : {"a", "b", "intro"}) {
    writeNotingLevelScript(name);
    writeLevelFile(name, crateNode(std::string("in_") + name, "0,0,0"));
  }
  eventsReady();
  factory->unloadLevel();
  Object* loose = factory->createFromArchetype("crate");
  ASSERT_NE(loose, nullptr);
  notes.clear();

  // No level is current: the named one loads beside what is live.
  ASSERT_TRUE(vm->runString("gFactory.switchLevel(\"b\");"));
  EXPECT_EQ(instanceNames(), (std::vector<std::string>{"crate_cpy2", "in_b"}));

  // A name that is not listed changes nothing.
  notes.clear();
  ::testing::internal::CaptureStderr();
  factory->switchLevel("nowhere");
  factory->loadLevel("");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Level \"nowhere\" is not in the level list; nothing is loaded\n"
            "Level \"\" is not in the level list; nothing is loaded\n");
  EXPECT_EQ(factory->currentLevel, 1);
  EXPECT_EQ(factory->objects.size(), 2u);
  EXPECT_TRUE(notes.empty());

  // "loadObjectLibrary" is a switch to "intro".
  ASSERT_TRUE(vm->runString("gFactory.loadObjectLibrary();"));
  EXPECT_EQ(notes, (Notes{"b unload", "in_intro create", "in_intro attach", "intro load"}));
  EXPECT_EQ(instanceNames(), (std::vector<std::string>{"in_intro"}));
  EXPECT_EQ(factory->currentLevel, 2);

  // The message defers to the next update: "intro" first, then the level.
  notes.clear();
  RawStore level;
  level.setT("level", "a");
  EXPECT_TRUE(factory->handleMessage("switchLevel", level, 0, 0));
  EXPECT_TRUE(notes.empty());
  factory->update();
  EXPECT_EQ(notes, (Notes{"intro unload", "in_intro create", "in_intro attach", "intro load", "intro unload",
                          "in_a create", "in_a attach", "a load"}));
  EXPECT_EQ(instanceNames(), (std::vector<std::string>{"in_a"}));
}

TEST_F(FactoryLevelTest, ReadingTheListAgainMapsNamesToTheNewRecords) {
  writeLevelFile("_levels", "a\nb\n");
  eventsReady();
  writeLevelFile("_levels", "c\n");
  writeNotingLevelScript("c");
  eventsReady();
  ASSERT_EQ(factory->levels.size(), 3u);
  EXPECT_EQ(factory->levelIndex.at("c"), 2) << "not the first reading's record of a";
  EXPECT_EQ(factory->currentLevel, 2);
  EXPECT_TRUE(factory->levels[2]->loaded);
  EXPECT_FALSE(factory->levels[0]->loaded) << "the other loaded levels are unloaded";
  EXPECT_EQ(notes, (Notes{"c script", "c load"}));
}

TEST_F(FactoryLevelTest, SavingWritesTheLevelItsScriptAndItsListEntry) {
  writeLevelFile("_levels", "a\nb\r\nc");  // the last name has no line end
  writeLevelFile("_lsBase", "// saved\r\nlevel.load <- function() { note(\"saved load\"); }\n");
  writeNotingBehavior("event_lamp", "lamp ");
  eventsReady();
  Object* first = factory->createFromArchetype("crate");
  Object* second = factory->createFromArchetype("crate");
  ASSERT_TRUE(first && second);
  first->instanceName = "box";
  first->setPosition({0.1f, -2.5f, 123456789.0f});
  first->scale = {1, 1e-7f, 2};
  first->rotation = Quaternion(0.5f, 0.1f, 0.2f, 0.3f);  // w, x, y, z
  Factory::bodySupport.place(*first);                    // as a level places it
  first->insertBehavior(factory->getBehavior("event_lamp"));
  second->getComponent<Body>()->current.orientation = Quaternion(1, 0, 0, 0);

  ASSERT_TRUE(vm->runString("gFactory.saveLevelAs(\"\");"));
  // The values come from the bodies; only the behaviour the crate's
  // archetype does not give is listed.
  EXPECT_EQ(readFile("level3"),
            "crate\r\n{\r\n"
            "  Text:instance=box\r\n"
            "  vec3:position=0.1,-2.5,1.23457e+08\r\n"
            "  vec3:scale=1,1e-07,2\r\n"
            "  Quat:orient=0.5,0.1,0.2,0.3\r\n"
            "  behaviors|Text\r\n  {\r\n    event_lamp\r\n  }\r\n"
            "}\r\n"
            "crate\r\n{\r\n"
            "  Text:instance=crate_cpy2\r\n"
            "  vec3:position=0,0,0\r\n"
            "  vec3:scale=1,1,1\r\n"
            "  Quat:orient=1,0,0,0\r\n"
            "}\r\n");
  EXPECT_EQ(readFile("level3.nut"), "// saved\r\nlevel.load <- function() { note(\"saved load\"); }\r\n\r\n");
  EXPECT_EQ(readFile("_levels"), "a\nb\r\nc\r\nlevel3\r\n");
  ASSERT_EQ(factory->levels.size(), 4u);
  EXPECT_EQ(factory->levelIndex.at("level3"), 3);
  EXPECT_FALSE(factory->levels[3]->loaded) << "a saved level is not loaded";
  EXPECT_FALSE(factory->levels[3]->loadFunction.IsNull()) << "its script ran";

  // Loaded again, it places the same objects, each listing every behaviour
  // once: one "jump" runs each handler once.
  factory->unloadLevel();
  notes.clear();
  factory->loadLevel("level3");
  EXPECT_EQ(instanceNames(), (std::vector<std::string>{"box", "crate_cpy2"}));
  Object& box = *factory->objects.begin()->second;
  EXPECT_FLOAT_EQ(box.position.x, 0.1f);
  EXPECT_EQ(box.scale, (Vec3{1, 1e-7f, 2}));
  EXPECT_EQ(box.rotation, Quaternion(0.5f, 0.1f, 0.2f, 0.3f));
  EXPECT_EQ(box.getComponent<Body>()->current.orientation, Quaternion(0.5f, 0.1f, 0.2f, 0.3f));
  EXPECT_EQ(box.messageBehaviors.at("jump").size(), 2u) << "event_crate and event_lamp, once each";
  EXPECT_EQ(notes.back(), "saved load");
  notes.clear();
  box.handleMessage("jump", RawStore(), 0, 0);
  EXPECT_EQ(notes, (Notes{"box jump", "box lamp jump"}));

  // Saved again under its name: the name maps to the newest record, the
  // text is the same, the level keeps its script (a template never
  // replaces one) and the list names it once.
  const std::string saved = readFile("level3");
  const std::string script = readFile("level3.nut");
  std::filesystem::remove(dir / "assets" / "levels" / "_lsBase");
  factory->saveLevelAs("level3");
  EXPECT_EQ(factory->levels.size(), 5u);
  EXPECT_EQ(factory->levelIndex.at("level3"), 4);
  EXPECT_EQ(readFile("level3.nut"), script);
  EXPECT_EQ(readFile("level3"), saved);
  EXPECT_EQ(readFile("_levels"), "a\nb\r\nc\r\nlevel3\r\n");

  // A new level without a template gets an empty script.
  factory->saveLevelAs("bare");
  EXPECT_EQ(readFile("bare.nut"), "");
  EXPECT_EQ(readFile("_levels"), "a\nb\r\nc\r\nlevel3\r\nbare\r\n");
}

// The level that is running saves itself from its own script, as the arena
// would: its file is written again, its script stays as it is, the list
// names it once, and the next reading of the list loads it as before.
TEST_F(FactoryLevelTest, ALevelSavedFromItsOwnScriptKeepsItsScriptAndItsOneLine) {
  writeLevelFile("_levels", "arena\r\n");
  writeLevelFile("_lsBase", "// a template that must not replace the arena's script\r\n");
  const std::string script =
      "level.load <- function() { note(\"arena load\"); if (!(\"saved\" in getroottable())) {"
      " ::saved <- true; gFactory.saveLevelAs(\"arena\"); } }\n";
  writeLevelFile("arena.nut", script);
  writeLevelFile("arena", crateNode("box", "1,2,3"));
  eventsReady();
  EXPECT_EQ(notes.back(), "arena load");
  EXPECT_EQ(readFile("arena.nut"), script);
  EXPECT_EQ(readFile("_levels"), "arena\r\n");
  EXPECT_NE(readFile("arena").find("Text:instance=box"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "assets" / "levels"))
    left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"_levels", "_lsBase", "arena", "arena.nut"})) << "nothing is left beside";

  // Read again (as the next start reads it): one level, the same objects.
  factory->unloadLevel();
  const size_t records = factory->levels.size();
  notes.clear();
  eventsReady();
  EXPECT_EQ(factory->levels.size(), records + 1) << "one name, one record";
  EXPECT_EQ(factory->levelIndex.size(), 1u);
  EXPECT_EQ(instanceNames(), (std::vector<std::string>{"box"}));
  EXPECT_EQ(notes.back(), "arena load") << "the fight's script still runs";
}

// A save that fails anywhere (the disk full at once, or after the level
// file, in the middle of the script, while the list is written; a folder
// that cannot be written) leaves every old file as it was, lists nothing,
// makes no record, leaves nothing beside the files and says why once.
TEST_F(FactoryLevelTest, ASaveThatFailsHalfWayLeavesTheOldFiles) {
  writeLevelFile("_levels", "a\r\nold\r\n");
  writeLevelFile("_lsBase", std::string(3000, '#') + "\r\n");
  writeNotingLevelScript("a");
  writeLevelFile("old", crateNode("before", "0,0,0"));
  eventsReady();
  Object* object = factory->createFromArchetype("crate");
  ASSERT_NE(object, nullptr);
  object->getComponent<Body>()->current.orientation = Quaternion(1, 0, 0, 0);
  const std::string level = levelFileText(*factory, "./assets/levels/old");
  ASSERT_GT(level.size(), 100u);

  const std::map<std::string, std::string> before = {
      {"_levels", readFile("_levels")}, {"old", readFile("old")}, {"_lsBase", readFile("_lsBase")}};
  const struct {
    const char* what;
    const char* name;  // the level saved
    std::int64_t after;
    int error;
    const char* said;
  } cases[] = {
      {"a full disk", "old", 0, ENOSPC,
       "Level file \"./assets/levels/old\": it cannot be written (No space left on device); the level is not saved\n"},
      {"a disk full half-way through the level file", "old", 60, ENOSPC,
       "Level file \"./assets/levels/old\": it cannot be written (No space left on device); the level is not saved\n"},
      {"a disk full in the new level's script", "fresh", static_cast<std::int64_t>(level.size()) + 1000, ENOSPC,
       "Level script \"./assets/levels/fresh.nut\": it cannot be written (No space left on device); the level is not "
       "saved\n"},
      {"a disk full while the list is written", "fresh", static_cast<std::int64_t>(level.size()) + 3002 + 5, ENOSPC,
       "Level list \"./assets/levels/_levels\": it cannot be written (No space left on device); the level is not "
       "saved\n"},
      {"a folder that cannot be written", "old", 0, EACCES,
       "Level file \"./assets/levels/old\": it cannot be written (Permission denied); the level is not saved\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t records = factory->levels.size();
    os::failWritesAfter(c.after, c.error);
    ::testing::internal::CaptureStderr();
    factory->saveLevelAs(c.name);
    const std::string said = ::testing::internal::GetCapturedStderr();
    os::failWritesAfter(-1, 0);
    EXPECT_EQ(said, c.said);
    for (const auto& [file, text] : before) EXPECT_EQ(readFile(file), text) << file;
    EXPECT_FALSE(std::filesystem::exists(dir / "assets" / "levels" / "fresh"));
    EXPECT_FALSE(std::filesystem::exists(dir / "assets" / "levels" / "fresh.nut"));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "assets" / "levels")) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 4u) << "_levels, _lsBase, a.nut, old: nothing beside them";
    EXPECT_EQ(factory->levels.size(), records);
  }
  // And with the disk back, the same save goes through.
  factory->saveLevelAs("fresh");
  EXPECT_EQ(readFile("_levels"), "a\r\nold\r\nfresh\r\n");
  EXPECT_EQ(readFile("fresh.nut"), std::string(3000, '#') + "\r\n\r\n");
}

// What the reader would refuse or read back otherwise is not written: each
// such object is left out with one line, and everything else comes back.
TEST_F(FactoryLevelTest, ASaveLeavesOutWhatItsReaderCannotReadBack) {
  writeLevelFile("_levels", "a\n");
  eventsReady();
  writeNotingBehavior("}odd");
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* instance;
    std::function<void(Object&, Body&)> spoil;
    const char* why;  // "" when the object is saved
  };
  const Case cases[] = {
      {"plain", [](Object&, Body&) {}, ""},
      {"lost", [&](Object&, Body& b) { b.current.position.y = nan; }, "its position is not a finite number"},
      {"huge", [&](Object&, Body& b) { b.current.scale.z = inf; }, "its scale is not a finite number"},
      {"spun", [&](Object&, Body& b) { b.current.orientation.w = -inf; }, "its orientation is not a finite number"},
      {"", [](Object&, Body&) {}, "its instance name cannot be written: an empty text cannot be written"},
      {"two\nlines", [](Object&, Body&) {}, "its instance name cannot be written: it holds a line end or a 0xFF byte"},
      {"padded ", [](Object&, Body&) {}, "its instance name cannot be written: it starts or ends with a blank"},
      {"a=b:c|d {e}", [](Object&, Body&) {}, ""},
      {"odd", [&](Object& o, Body&) { o.insertBehavior(factory->getBehavior("}odd")); },
       "the name of its behaviour \"}odd\" cannot be written: a list value cannot start with a brace"},
      {"after", [](Object&, Body&) {}, ""},
  };
  std::string expected;
  std::vector<std::string> kept;
  for (const Case& c : cases) {
    Object* object = factory->createFromArchetype("crate");
    ASSERT_NE(object, nullptr);
    object->instanceName = c.instance;
    Body& body = *object->getComponent<Body>();
    body.current.orientation = Quaternion(1, 0, 0, 0);
    c.spoil(*object, body);
    if (*c.why)
      expected += "Level file \"./assets/levels/b\": object " + std::to_string(object->id) + " (" +
                  os::quoted(c.instance) + ") is not saved: " + c.why + "\n";
    else
      kept.push_back(c.instance);
  }
  Object* lamp = factory->createFromArchetype("lamp");
  ASSERT_NE(lamp, nullptr);
  expected += "Level file \"./assets/levels/b\": object " + std::to_string(lamp->id) +
              " (\"lamp_cpy11\") is not saved: it has no Body\n";

  ::testing::internal::CaptureStderr();
  factory->saveLevelAs("b");
  std::string said = ::testing::internal::GetCapturedStderr();
  // Only the save's own lines: the crates' archetype says its own.
  std::string levelLines;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Level file", 0) == 0) levelLines += line + "\n";
  EXPECT_EQ(levelLines, expected);
  EXPECT_EQ(readFile("_levels"), "a\nb\r\n") << "the rest is saved and listed";

  factory->unloadLevel();
  ::testing::internal::CaptureStderr();
  factory->loadLevel("b");
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("Level file"), std::string::npos) << said;
  EXPECT_EQ(instanceNames(), kept) << "every saved object comes back";
}

TEST_F(FactoryLevelTest, ALevelNameIsAFileNameOfTheLevelFolder) {
  writeLevelFile("_levels", "a\n");
  writeLevelFile("_lsBase", "// base\n");
  eventsReady();
  ASSERT_NE(factory->createFromArchetype("crate"), nullptr);
  // Every file of the scratch tree with its text, to see that nothing moved.
  const auto tree = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files[entry.path().string()] = text.str();
    }
    return files;
  };
  const auto before = tree();
  const struct {
    std::string name, why;
  } cases[] = {
      {"../objects/crate.gof", "it holds a path separator"},
      {"sub/level", "it holds a path separator"},
      {"back\\slash", "it holds a path separator"},
      {"..", "it holds \"..\""},
      {"a..b", "it holds \"..\""},
      {"x\nintro", "it holds a line end"},
      {"x\r", "it holds a line end"},
      {"x\xff", "it holds a line end"},
      {std::string("a\0b", 3), "it holds a character 0"},
      {" lead", "it starts or ends with a blank"},
      {"trail\t", "it starts or ends with a blank"},
      {"_levels", "it is the name of the level list or its template"},
      {"_lsBase", "it is the name of the level list or its template"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(os::quoted(c.name));
    ::testing::internal::CaptureStderr();
    factory->saveLevelAs(c.name);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Level name " + os::quoted(c.name) + " is refused: " + c.why + "; nothing is saved\n");
    EXPECT_EQ(factory->levels.size(), 1u);
    EXPECT_EQ(factory->levelIndex.size(), 1u);
  }
  // And from a script, as a level script or behaviour would ask.
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(vm->runString("gFactory.saveLevelAs(\"../objects/ground.gof\");"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Level name \"../objects/ground.gof\" is refused: it holds a path separator; nothing is saved\n");
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(factory->levels.size(), 1u);

  // Names that are plain file names are saved.
  factory->saveLevelAs("level.two-3");
  EXPECT_EQ(readFile("_levels"), "a\nlevel.two-3\r\n");
}

TEST_F(FactoryLevelTest, ALevelThatCannotBeWrittenIsNotListed) {
  writeLevelFile("_levels", "a\n");
  eventsReady();
  std::filesystem::create_directories(dir / "assets" / "levels" / "taken");  // a folder of that name
  ::testing::internal::CaptureStderr();
  factory->saveLevelAs("taken");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Level file \"./assets/levels/taken\": it is a folder, not a file; the level is not saved\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "assets" / "levels" / "taken"));
  EXPECT_EQ(readFile("_levels"), "a\n");
  EXPECT_EQ(factory->levels.size(), 1u);
}

TEST(LevelScriptTemplate, EveryLineIsWrittenWithALineEnd) {
  const struct {
    std::string base, script;
  } cases[] = {
      {"", "\r\n"},
      {"a", "a\r\n"},
      {"a\n", "a\r\n\r\n"},
      {"a\nb", "a\r\nb\r\n"},
      {"a\xff" "b", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(levelScriptFromTemplate(c.base), c.script) << c.base;
}

}  // namespace
