/*
 * Tests the script-facing side of the factory by running script text through vm and comparing what
 * the scripts note against expected lists. The fixture supplies the shared state: the script VM,
 * the factory, the notes vector and helpers that write behaviour scripts to disk. Each step clears
 * notes first, so a comparison sees only that step's output. Messages go through the single Core
 * event handler, which these tests also inspect for subscriptions.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FactoryFixture.h"
#include "core/RawStore.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

// Adds two helpers to FactoryFixture: one sends an event, one checks whether a listener is still
// subscribed.
class FactoryScriptTest : public FactoryFixture {
 protected:
  // Notes are read as soon as this returns, so the tests expect every handler to have run by then.
  void sendImmediate(const std::string& message, const RawStore& args = RawStore()) {
    Core::instance().eventHandler.sendImmediateWith(message, 8, args);
  }

  // Whether any subscription list, the all-messages list included, holds it.
  bool subscribedAnywhere(ListenerHandle handle) const {
    // Walks every message's handle list in router.subscriptions and stops at the first list with a
    // match.
    const EventHandler& router = Core::instance().eventHandler;
    for (const auto& [message, handles] : router.subscriptions)
      if (std::count(handles.begin(), handles.end(), handle)) return true;
    return false;
  }
};

// Lists each script-callable Factory function with its parameter count, then checks that calling
// the class itself is refused.
TEST_F(FactoryScriptTest, EveryMethodHasItsNameAndItsArgumentCount) {
  // "name/arguments", the arguments being what a script passes.
  ASSERT_TRUE(vm->runString("foreach (k, v in Factory)"
                            "  if (k != \"constructor\" && typeof v == \"function\")"
                            "    note(k + \"/\" + (v.getinfos().paramscheck - 1));"));
  // A table's foreach order is not fixed, so the list is sorted before comparing.
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (Notes{"attachObjectToBone/3", "createObject/1", "dumpObjects/0", "getBody/1", "getBonePos/1",
                          "getData/1", "getObjectByID/1", "getSpeaker/1", "getTransform/1", "getgfxModel/1",
                          "getgfxShape/1", "loadLevel/1", "loadObjectLibrary/0", "refreshBehaviors/0",
                          "saveLevelAs/1", "switchLevel/1", "unloadLevel/0"}));
  notes.clear();
  ASSERT_TRUE(vm->runString("try { Factory(); } catch (e) { note(e); }"));
  EXPECT_EQ(notes, (Notes{"the class 'Factory' has no script constructor"}));
}

TEST_F(FactoryScriptTest, DraggedBehaviorReloadsAndItsHoldersStaySubscribed) {
  // With two crates made, the archetype and both copies all hold event_crate.
  ASSERT_TRUE(vm->runString("gFactory.createObject(\"crate\"); gFactory.createObject(\"crate\");"));
  // The handle is saved now because the archetype has to be checked again after the reload.
  const ListenerHandle archetypeHandle = factory->archetypes.at("crate")->handle;
  notes.clear();

  // The prefix shows up in the notes, as in "crate_cpy1 new jump", which tells the new script's
  // output from the old.
  writeNotingBehavior("event_crate", "new ");
  RawStore dropped;
  dropped.setT("file", "event_crate");
  sendImmediate("DragBehavior", dropped);
  // Every holder, the archetype first, gets "detach" before the reload and
  // nothing after it.
  EXPECT_EQ(notes, (Notes{"Archetype Base detach", "crate_cpy1 detach", "crate_cpy2 detach"}));
  EXPECT_FALSE(subscribedAnywhere(archetypeHandle)) << "an archetype never subscribes again";

  notes.clear();
  // Only the two copies answer; the archetype stays silent because it is not subscribed.
  sendImmediate("jump");
  EXPECT_EQ(notes, (Notes{"crate_cpy1 new jump", "crate_cpy2 new jump"})) << "the objects run the new script";

  // "refreshBehaviors" reloads every loaded behaviour; a script that no
  // longer handles "jump" leaves its holders unsubscribed from it.
  writeScript("event_crate", "on.detach <- function(o) { note(o.getInstanceName() + \" last detach\"); }\n");
  notes.clear();
  ASSERT_TRUE(vm->runString("gFactory.refreshBehaviors();"));
  EXPECT_EQ(notes, (Notes{"Archetype Base new detach", "crate_cpy1 new detach", "crate_cpy2 new detach"}));
  EXPECT_FALSE(subscribed(factory->getObjectByID(1)->handle, "jump"));
  // The object still holds the behaviour even though nothing in it listens to "jump".
  EXPECT_TRUE(factory->getObjectByID(1)->hasBehavior("event_crate"));
  EXPECT_FALSE(subscribedAnywhere(archetypeHandle));
}

// The handler calls refreshBehaviors while it is itself running; a second jump must still reach
// the lamp.
TEST_F(FactoryScriptTest, ABehaviorMayReloadItselfFromInsideItsFunction) {
  writeScript("event_lamp",
              "on.jump <- function(o, args) { note(\"reloading\"); gFactory.refreshBehaviors(); note(\"reloaded\"); }\n");
  ASSERT_TRUE(vm->runString("gFactory.createObject(\"lamp\");"));
  sendImmediate("jump");
  EXPECT_EQ(notes, (Notes{"reloading", "reloaded"}));
  notes.clear();
  sendImmediate("jump");
  EXPECT_EQ(notes, (Notes{"reloading", "reloaded"})) << "still listed and subscribed";
}

// Scripts that recurse through engine calls stop at the limit of nested
// native calls: the innermost engine call is refused as a script error with
// the usual report, and every engine call that did start finished.
TEST_F(FactoryScriptTest, RecursionThroughEngineCallsEndsInOneReportAndLosesNothing) {
  // Each case recurses through a different engine call; trigger is empty when creating the lamp
  // already starts the recursion through attach.
  struct Case {
    const char* name;
    const char* script;   // event_lamp
    const char* trigger;  // run once the lamp exists
  } cases[] = {
      {"addBehavior in attach",
       "on.attach <- function(o) { ::depth <- ::depth + 1; o.addBehavior(\"event_lamp\"); }\n", ""},
      {"refreshBehaviors in detach",
       "on.detach <- function(o) { ::depth <- ::depth + 1; gFactory.refreshBehaviors(); }\n",
       "gFactory.refreshBehaviors();"},
      {"a new behaviour at the limit",
       "on.attach <- function(o) { ::depth <- ::depth + 1; o.addBehavior(\"event_lamp\");"
       " o.addBehavior(\"event_spare\"); }\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's objects so that each case starts with no lamp.
    factory->unloadLevel();
    writeScript("event_lamp", std::string(c.script) + "on.jump <- function(o, args) { note(\"lamp jump\"); }\n");
    writeScript("event_spare", "on.jump <- function(o, args) { note(\"spare jump\"); }\n");
    notes.clear();
    ::testing::internal::CaptureStderr();
    // ::depth counts how many times a handler was entered before the engine refused to go deeper.
    ASSERT_TRUE(vm->runString("::depth <- 0; ::lamp <- gFactory.createObject(\"lamp\");"));
    ASSERT_TRUE(vm->runString(c.trigger));
    const std::string report = ::testing::internal::GetCapturedStderr();
    // One report per script that made a refused call (a "detach" that
    // refreshes runs once per holder), each of them the nesting limit.
    auto count = [&](const std::string& text) {
      int n = 0;
      // Each search restarts one character past the last hit, so overlapping matches are also
      // counted.
      for (size_t at = report.find(text); at != std::string::npos; at = report.find(text, at + 1)) n++;
      return n;
    };
    EXPECT_GE(count("AN ERROR HAS OCCURED [Native stack overflow]\n\nCALLSTACK\n"), 1);
    // Every report has to be the nesting-limit kind; on failure, the first 2000 characters are
    // shown.
    EXPECT_EQ(count("AN ERROR HAS OCCURED [Native stack overflow]"), count("AN ERROR HAS OCCURED")) << report.substr(0, 2000);
    // An empty trigger means the recursion comes from a single create, which is one chain and so
    // one report.
    if (c.trigger[0] == 0) {
      EXPECT_EQ(count("AN ERROR HAS OCCURED"), 1) << "one object, one chain";
    }
    // String plus bool prints "true", which shows the recursion went more than 20 levels deep
    // before it was stopped.
    ASSERT_TRUE(vm->runString("note(\"deep \" + (::depth > 20));"));
    sendImmediate("jump");
    // A behaviour listed again runs again: only which ones answer matters.
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    std::vector<std::string> expected = {"deep true", "lamp jump"};
    // Only the innermost call is refused, so the outer attach frames carry on and add event_spare,
    // which then answers too.
    if (std::string(c.name) == "a new behaviour at the limit") expected.push_back("spare jump");
    EXPECT_EQ(notes, expected) << "every behaviour still has its handlers";
  }
}

// A dragged file that no object holds is loaded into behaviors, but no detach or attach handler
// runs.
TEST_F(FactoryScriptTest, DraggedBehaviorThatNobodyListsIsJustLoaded) {
  writeNotingBehavior("event_spare");
  RawStore dropped;
  dropped.setT("file", "event_spare");
  sendImmediate("DragBehavior", dropped);
  EXPECT_EQ(factory->behaviors.count("event_spare"), 1u);
  EXPECT_TRUE(notes.empty());
}

TEST_F(FactoryScriptTest, ScriptsMakeFindAndCloneObjects) {
  ASSERT_TRUE(vm->runString(R"(
    local a = gFactory.createObject("crate");
    note(a.getInstanceName());
    note("missing " + (gFactory.createObject("nowhere") == null));
    note("found " + gFactory.getObjectByID(a.getID()).getInstanceName());
    note("id 0 " + (gFactory.getObjectByID(0) == null));
    note("transform " + (gFactory.getTransform(a) instanceof Transform));
    note("data " + (gFactory.getData(a) instanceof Data));
    note("body " + (gFactory.getBody(a) == null) + " " + (gFactory.getgfxShape(a) == null) + " " +
         (gFactory.getgfxModel(a) == null) + " " + (gFactory.getSpeaker(a) == null));
    note("clone " + a["clone"]().getInstanceName());  // "clone" is a keyword
    gFactory.dumpObjects();
  )"));
  // Each created object notes create, its Transform and Data components, then attach. The clone of
  // crate_cpy1 is named crate_cpy1_cpy2 because it adds "_cpy" and the next count to the source's
  // name.
  EXPECT_EQ(notes, (Notes{"crate_cpy1 create", "crate_cpy1 addComponent Transform", "crate_cpy1 addComponent Data",
                          "crate_cpy1 attach", "crate_cpy1", "missing true", "found crate_cpy1", "id 0 true",
                          "transform true", "data true", "body true true true true", "crate_cpy1_cpy2 create",
                          "crate_cpy1_cpy2 addComponent Transform", "crate_cpy1_cpy2 addComponent Data",
                          "crate_cpy1_cpy2 attach", "clone crate_cpy1_cpy2"}));
}

TEST_F(FactoryScriptTest, MethodsGivenNoObjectReportItAndDoNothing) {
  // There are six getters times four non-objects, which gives 24, plus two attachObjectToBone
  // calls for 26 refusals in all.
  ASSERT_TRUE(vm->runString(R"(
    local methods = ["getTransform", "getBody", "getgfxShape", "getgfxModel", "getData", "getSpeaker"];
    foreach (m in methods) {
      foreach (v in [null, {}, 3, gFactory]) {
        try { gFactory[m](v); note(m + " ran"); } catch (e) { note(e); }
      }
    }
    try { gFactory.attachObjectToBone(null, "hand", true); note("attach ran"); } catch (e) { note(e); }
    try { gFactory.attachObjectToBone(gFactory, "hand", 1); note("attach ran"); } catch (e) { note(e); }
  )"));
  EXPECT_EQ(notes, Notes(26, "the object is not a class instance"));

  // An object the factory deleted, kept by a script, is no object either.
  ASSERT_TRUE(vm->runString("::kept <- gFactory.createObject(\"lamp\"); kept.destroy();"));
  // update runs between the destroy and the lookup, so the script's kept reference points at an
  // object already gone.
  factory->update();
  notes.clear();
  ASSERT_TRUE(vm->runString("try { gFactory.getData(kept); note(\"ran\"); } catch (e) { note(e); }"));
  EXPECT_EQ(notes, (Notes{"the object is not a class instance"}));
}

TEST_F(FactoryScriptTest, BoneMethodsMissQuietly) {
  ASSERT_TRUE(vm->runString(R"(
    local a = gFactory.createObject("lamp");
    gFactory.attachObjectToBone(a, "hand", true);
    local p = gFactory.getBonePos("hand");
    note("at " + p.x + " " + p.y + " " + p.z);
  )"));
  // No bone named "hand" is found, so the attach does nothing and getBonePos returns a zero
  // vector.
  EXPECT_EQ(factory->getObjectByID(1)->boneLink.object, nullptr);
  EXPECT_EQ(notes, (Notes{"at 0 0 0"}));

  // With the bone there, the flag is taken by the script's truthiness.
  static Vec3 hand;
  static Object* owner = nullptr;
  owner = factory->getObjectByID(1);
  // From now on, every bone lookup hits hand on owner, whatever name it is given.
  Factory::findBone = [](const std::string&) { return BoneHit{owner, &hand}; };
  ASSERT_TRUE(vm->runString(R"(
    foreach (flag in [false, null, 0, 0.0, true, 1, 0.5, "", {}])
      gFactory.attachObjectToBone(gFactory.createObject("lamp"), "hand", flag);
  )"));
  std::vector<bool> flags;
  for (const BoneAttachment& entry : owner->attachedObjects) flags.push_back(entry.destroyWithOwner);
  // false, null, 0 and 0.0 are falsy. true, 1, 0.5, the empty string and an empty table are truthy
  // in the script.
  EXPECT_EQ(flags, (std::vector<bool>{false, false, false, false, true, true, true, true, true}));
}

TEST_F(FactoryScriptTest, AnUnloadFromInsideTheUpdatePassTouchesNothingDeleted) {
  // "unloadLevel" acts at once: the objects, and the behaviour whose
  // function is running, are deleted while the pass walks them.
  writeScript("event_lamp",
              "on.update <- function(o, args) { note(o.getInstanceName() + \" unloads\"); gFactory.unloadLevel(); "
              "note(\"still running\"); }\n");
  ASSERT_TRUE(vm->runString("gFactory.createObject(\"lamp\"); gFactory.createObject(\"lamp\");"));
  // The first lamp's update unloads everything, so the second lamp is never updated. "still
  // running" shows that the current function still finishes.
  factory->update();
  EXPECT_EQ(notes, (Notes{"lamp_cpy1 unloads", "still running"}));
  EXPECT_TRUE(factory->objects.empty());
  EXPECT_TRUE(factory->behaviors.empty());
  EXPECT_TRUE(factory->archetypes.empty());
}

TEST_F(FactoryScriptTest, TheGlobalGoesWithItsFactory) {
  // Destroying the factory has to clear the script global, so a later script sees null rather than
  // a dangling object.
  factory->shutdown();
  factory.reset();
  ASSERT_TRUE(vm->runString("note(\"\" + (::gFactory == null));"));
  EXPECT_EQ(notes, (Notes{"true"}));
}

}  // namespace
