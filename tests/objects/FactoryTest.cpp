/*
 * Tests the object factory against real archetype files and behaviour scripts. The cases cover
 * reading an archetype, copying it into live objects with fresh ids and names, and cloning live
 * objects. They also cover queued destruction, the order of steps in one update, which messages
 * are consumed, and attaching to bones. Every case uses the fixture's factory. Expectations on
 * `notes` record the hook calls that the noting behaviours make, in order. Captured stderr pins
 * the warnings printed for archetype nodes that are skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FactoryFixture.h"
#include "core/Exception.h"
#include "core/RawStore.h"
#include "objects/Level.h"

using namespace Thornwick;
using namespace Thornwick::testing;

namespace {

class FactoryTest : public FactoryFixture {
 protected:
  // Pairs createFromArchetype with initObject so that a copy runs its start-up hooks as a created
  // object would. When the archetype cannot be read, the null result passes straight to the
  // caller's assertion and initObject is not called.
  Object* create(const std::string& archetype) {
    Object* object = factory->createFromArchetype(archetype);
    if (object) factory->initObject(*object);
    return object;
  }
};

TEST_F(FactoryTest, PrototypeAndSystemAreNamedApart) {
  Factory prototype;
  // A default-constructed Factory reports a different name from the system the fixture sets up,
  // and Factory::instance keeps pointing at the fixture's factory.
  EXPECT_EQ(prototype.getName(), "BrokenFactory");
  EXPECT_EQ(factory->getName(), "Factory");
  EXPECT_EQ(Factory::instance, factory.get());
  // The factory answers the "newObj" request and refuses "oldObj", even with an empty argument
  // store.
  EXPECT_TRUE(factory->handleRequest("newObj", RawStore()));
  EXPECT_FALSE(factory->handleRequest("oldObj", RawStore()));
  // Each of these six component names must have exactly one creator; the stream output names the
  // kind that fails.
  for (const char* kind : {"Transform", "Body", "gfxModel", "gfxShape", "Data", "Speaker"})
    EXPECT_EQ(factory->creatorsByName.count(kind), 1u) << kind;
}

TEST_F(FactoryTest, ArchetypeReadsEachComponentKindAndSkipsUnknownNodes) {
  ::testing::internal::CaptureStderr();
  // The two skipped nodes only warn, so loading still succeeds and the archetype is kept.
  ASSERT_TRUE(factory->loadArchetype("crate"));
  const std::string output = ::testing::internal::GetCapturedStderr();
  // The text must match exactly, backslash path separators included. "Body" names a component kind
  // that has no creator here, while "Wheel" is no component kind at all. Both are reported and
  // skipped.
  EXPECT_EQ(output,
            "Archetype file \"assets\\objects\\crate.gof\": component \"Body\" is not built into this program; it is "
            "skipped\n"
            "Archetype file \"assets\\objects\\crate.gof\": component node \"Wheel\" is not a component kind; it is "
            "skipped\n");

  Object& archetype = *factory->archetypes.at("crate");
  // Archetypes take id 0 and the fixed name "Archetype Base". Live copies start at id 1, so id 0
  // never names a live object.
  EXPECT_EQ(archetype.id, 0);
  EXPECT_EQ(archetype.instanceName, "Archetype Base");
  EXPECT_EQ(archetype.archetypeName, "crate");
  EXPECT_TRUE(factory->objects.empty()) << "archetypes are not live objects";
  // The archetype is not registered with the router, so its behaviour list is read without any
  // subscription, as the next two checks show.
  EXPECT_EQ(Core::instance().eventHandler.listenerOf(archetype.handle), nullptr) << "archetypes take no messages";
  EXPECT_FALSE(subscribed(archetype.handle, "jump"));
  EXPECT_EQ(archetype.behaviors.count("event_crate"), 1u);
  // Only Transform and Data are kept; the skipped Body and Wheel nodes add no component.
  EXPECT_EQ(archetype.components.size(), 2u);

  // The first node named "crate" is the archetype; the second is ignored.
  const Transform* transform = archetype.getComponent<Transform>();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->position, (Vec3{1, 2, 3}));
  EXPECT_EQ(transform->scale, (Vec3{2, 2, 2}));
  EXPECT_EQ(transform->rotation, Quaternion(1, 0, 0, 0));
  // Components read from the file point back at the archetype as their owner.
  EXPECT_EQ(transform->owner, &archetype);
  ASSERT_NE(archetype.getComponent<Data>(), nullptr);
  EXPECT_FALSE(archetype.getComponent<Data>()->exists("health", "s32")) << "a Data node contributes nothing";
  EXPECT_TRUE(notes.empty()) << "reading an archetype runs no hook";
}

TEST_F(FactoryTest, BehavioursAreReadOnlyFromTheFirstTextList) {
  // The post's first Text list is "tags"; its "behaviors" list after it is
  // not read.
  Object* post = create("post");
  ASSERT_NE(post, nullptr);
  // The "tags" list is taken as the behaviour list, so the archetype, its copy and the factory's
  // behaviour cache all stay empty.
  EXPECT_TRUE(factory->archetypes.at("post")->behaviors.empty());
  EXPECT_TRUE(post->behaviors.empty());
  EXPECT_TRUE(factory->behaviors.empty());
  EXPECT_NE(post->getComponent<Transform>(), nullptr) << "the rest of the archetype is read";
}

TEST_F(FactoryTest, ArchetypesThatCannotBeReadMakeNothing) {
  // Two failures: "nowhere" has no file, and "decoy" has a file but no node of its name.
  EXPECT_FALSE(factory->loadArchetype("nowhere"));
  EXPECT_FALSE(factory->loadArchetype("decoy")) << "its file holds no node of its name";
  // createFromArchetype returns null when the archetype cannot be loaded.
  EXPECT_EQ(factory->createFromArchetype("decoy"), nullptr);
  EXPECT_TRUE(factory->archetypes.empty());
  // A failed load creates no archetype entry and uses up no object id.
  EXPECT_EQ(factory->nextObjectId, 0);
}

TEST_F(FactoryTest, CopiesOfAnArchetypeGetFreshIdsNamesAndComponents) {
  // Removing the file after the first copy proves that the second copy is built from the cached
  // archetype and that the file is not read again.
  Object* first = create("crate");
  // The file is read once: the second copy comes from the archetype.
  std::filesystem::remove("assets/objects/crate.gof");
  Object* second = create("crate");
  ASSERT_TRUE(first && second);
  // Ids come from one counter starting at 1. Each name is the archetype name plus "_cpy" plus the
  // id, so id 2 gives "crate_cpy2".
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(second->id, 2);
  EXPECT_EQ(first->instanceName, "crate_cpy1");
  EXPECT_EQ(second->instanceName, "crate_cpy2");
  EXPECT_EQ(first->archetypeName, "crate");
  EXPECT_EQ(factory->getObjectByID(2), second);
  EXPECT_EQ(factory->getObjectByID(0), nullptr);

  // The archetype's components took ids 1 and 2; each copy has its own.
  const Transform* transform = first->getComponent<Transform>();
  ASSERT_NE(transform, nullptr);
  // Each copy gets its own Transform, made by copying the archetype's values and then reowned.
  EXPECT_NE(transform, factory->archetypes.at("crate")->getComponent<Transform>());
  EXPECT_EQ(transform->position, (Vec3{1, 2, 3}));
  EXPECT_EQ(transform->owner, first);
  // Collects the ids of an object's components, whatever the order of the component map.
  auto componentIds = [](const Object* o) {
    std::set<uint32_t> ids;
    for (const auto& [typeId, component] : o->components) ids.insert(component->id);
    return ids;
  };
  // Component ids share one counter: the archetype took 1 and 2, then each copy takes the next
  // two.
  EXPECT_EQ(componentIds(first), (std::set<uint32_t>{3, 4}));
  EXPECT_EQ(componentIds(second), (std::set<uint32_t>{5, 6}));
  EXPECT_TRUE(subscribed(first->handle, "jump")) << "copies list the archetype's behaviours";

  // "create", "addComponent" per component (type-id order), then "attach".
  const std::string transformFirst = componentTypeId<Transform>() < componentTypeId<Data>() ? "Transform" : "Data";
  const std::string dataSecond = transformFirst == "Transform" ? "Data" : "Transform";
  EXPECT_EQ(notes, (Notes{"crate_cpy1 create", "crate_cpy1 addComponent " + transformFirst,
                          "crate_cpy1 addComponent " + dataSecond, "crate_cpy1 attach", "crate_cpy2 create",
                          "crate_cpy2 addComponent " + transformFirst, "crate_cpy2 addComponent " + dataSecond,
                          "crate_cpy2 attach"}));
}

TEST_F(FactoryTest, ClonesAreNamedAfterTheObjectTheyCopy) {
  Object* original = create("crate");
  ASSERT_NE(original, nullptr);
  // Adds a behaviour and moves the Transform so that the live object differs from its archetype
  // before it is cloned.
  writeNotingBehavior("event_extra", "extra ");
  original->addBehavior("event_extra");
  original->getComponent<Transform>()->position = Vec3{7, 7, 7};
  notes.clear();

  // A clone's name is the source's instance name plus "_cpy" plus the clone's new id. So
  // "crate_cpy1" with id 2 gives "crate_cpy1_cpy2", and cloning that with id 3 gives
  // "crate_cpy1_cpy2_cpy3".
  Object* clone = factory->duplicateObject(*original);
  ASSERT_NE(clone, nullptr);
  Object* cloneOfClone = factory->duplicateObject(*clone);
  ASSERT_NE(cloneOfClone, nullptr);
  EXPECT_EQ(clone->instanceName, "crate_cpy1_cpy2");
  EXPECT_EQ(cloneOfClone->instanceName, "crate_cpy1_cpy2_cpy3");
  // The archetype name passes through every generation of clones unchanged.
  EXPECT_EQ(cloneOfClone->archetypeName, "crate");
  // A clone copies the live object as it is now, not its archetype.
  EXPECT_TRUE(clone->hasBehavior("event_extra"));
  EXPECT_FALSE(factory->archetypes.at("crate")->hasBehavior("event_extra"));
  EXPECT_EQ(cloneOfClone->getComponent<Transform>()->position, (Vec3{7, 7, 7}));
  EXPECT_EQ(notes.front(), "crate_cpy1_cpy2 create") << "clones run their start-up hooks";

  // Without its archetype's file there is nothing to clone from.
  Object stray("nowhere", 0, "stray");
  // duplicateObject looks up the archetype named by the object. "nowhere" has no file, so null
  // comes back and no object is made.
  EXPECT_EQ(factory->duplicateObject(stray), nullptr);
}

TEST_F(FactoryTest, DestructionWaitsForTheNextUpdateAndHappensOnce) {
  // The update handler calls destroy twice. pendingDestroy is a set of ids, so the object is
  // queued only once.
  writeScript("event_crate",
              "on.update <- function(o, args) { note(o.getInstanceName() + \" update\"); o.destroy(); o.destroy(); }\n"
              "on.destroy <- function(o) { note(o.getInstanceName() + \" destroy\"); }\n");
  Object* object = create("crate");
  ASSERT_NE(object, nullptr);
  factory->update();  // its "update" queues it twice; it stays for the rest of the frame
  EXPECT_EQ(factory->getObjectByID(1), object);
  EXPECT_EQ(factory->pendingDestroy, (std::set<int>{1}));
  // The second update's deletion step removes the queued object and empties the queue.
  factory->update();
  EXPECT_EQ(factory->getObjectByID(1), nullptr);
  EXPECT_TRUE(factory->pendingDestroy.empty());
  // Queuing twice still runs the destroy hook only once.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), "crate_cpy1 destroy"), 1);
}

TEST_F(FactoryTest, EveryQueuedObjectGoesWhateverItsId) {
  // Followers dying with their owner are queued while the owner is deleted;
  // one has a smaller id than the owner, one a greater.
  Vec3 bone;
  // Ids 1, 2 and 3: the owner sits between its two followers.
  Object* smaller = create("lamp");
  Object* owner = create("lamp");
  Object* greater = create("lamp");
  ASSERT_TRUE(smaller && owner && greater);
  // The true flag makes each follower die with its owner. Both followers are therefore queued
  // while the owner is being deleted, inside the same destroyPending call.
  smaller->attachToBone(*owner, &bone, true);
  greater->attachToBone(*owner, &bone, true);
  owner->destroy();
  // One call must keep going until no queued object is left, including those queued during the
  // call.
  factory->destroyPending();
  EXPECT_TRUE(factory->objects.empty());
  EXPECT_TRUE(factory->pendingDestroy.empty());
}

TEST_F(FactoryTest, OneUpdateRunsItsStepsInOrder) {
  // Level changes come first: the "intro" library and the level a
  // "switchLevel" message named are in place before anything else runs.
  factory->levels = {new Level{"intro", "./assets/levels/intro"}, new Level{"arena", "./assets/levels/arena"}};
  factory->levelIndex = {{"intro", 0}, {"arena", 1}};
  factory->currentLevel = 0;
  writeNotingBehavior("event_lamp");
  // Takes id 1, so the lamps made below get ids 2, 3 and 4.
  Object* unloaded = create("lamp");
  ASSERT_NE(unloaded, nullptr);
  unloaded->destroy();  // the level goes before the deletions: no hook runs
  notes.clear();
  RawStore level;
  level.setT("level", "arena");
  // The message is consumed, but it only records the request; the switch happens in the next
  // update.
  EXPECT_TRUE(factory->handleMessage("switchLevel", level, 0, 0));
  factory->update();
  // The update applies the switch and clears both the pending level name and the reload request.
  EXPECT_EQ(factory->currentLevel, 1);
  EXPECT_TRUE(factory->pendingLevel.empty());
  EXPECT_FALSE(factory->reloadRequested);
  EXPECT_TRUE(factory->objects.empty()) << "the level's objects went without hooks, before the update pass";
  EXPECT_TRUE(notes.empty());

  // Then deletions, then bone following (unless paused), then "update" in
  // id order with dt 1.0; an object made during the pass is visited in it.
  // (The lamps list "event_lamp"; the level unload dropped the behaviour
  // read before this file existed.)
  writeScript("event_lamp",
              "on.update <- function(o, args) {\n"
              "  note(o.getInstanceName() + \" \" + args.getF(\"dt\") + \" at \" + o.getPosition().x);\n"
              "  if (o.getID() == 3 && gFactory.getObjectByID(5) == null) gFactory.createObject(\"lamp\");\n"
              "}\n");
  // The bone position the follower should reach once bones are followed.
  Vec3 bone{4, 5, 6};
  Object* gone = create("lamp");  // 2
  Object* follower = create("lamp");  // 3
  Object* owner = create("lamp");  // 4
  ASSERT_TRUE(gone && follower && owner);
  // The false flag keeps the follower alive if its owner goes.
  follower->attachToBone(*owner, &bone, false);
  // Queued before the update, so it is deleted before the update pass; no "lamp_cpy2" note
  // appears.
  gone->destroy();
  notes.clear();
  Core::instance().gamePaused = true;
  // Object 3's update creates id 5, since no object 5 exists yet. The pass visits objects in id
  // order, so the new lamp is updated in the same pass. The notes therefore list ids 3, 4 and 5,
  // each with dt 1.
  factory->update();
  EXPECT_EQ(follower->position, (Vec3{0, 0, 0})) << "paused: bones are not followed";
  EXPECT_EQ(notes, (Notes{"lamp_cpy3 1 at 0", "lamp_cpy4 1 at 0", "lamp_cpy5 1 at 0"}))
      << "the update pass runs while paused";
  Core::instance().gamePaused = false;
  notes.clear();
  // Object 5 now exists, so nothing more is created. The follower reaches x = 4 before its update
  // note is written.
  factory->update();
  EXPECT_EQ(follower->position, (Vec3{4, 5, 6}));
  EXPECT_EQ(notes, (Notes{"lamp_cpy3 1 at 4", "lamp_cpy4 1 at 0", "lamp_cpy5 1 at 0"}))
      << "the bones are followed before the update pass";
}

TEST_F(FactoryTest, MessagesItDoesNotKnowOrCannotUseAreNotConsumed) {
  RawStore empty;
  // An unknown message, and "DragBehavior" with no "file" entry or with an empty one, all return
  // false.
  EXPECT_FALSE(factory->handleMessage("jump", empty, 0, 0));
  EXPECT_FALSE(factory->handleMessage("DragBehavior", empty, 0, 0));
  RawStore noName;
  noName.setT("file", "");
  EXPECT_FALSE(factory->handleMessage("DragBehavior", noName, 0, 0));
  // A "switchLevel" without its level fails as the store's getters do, and
  // changes nothing.
  EXPECT_THROW(factory->handleMessage("switchLevel", empty, 0, 0), Exception);
  EXPECT_FALSE(factory->reloadRequested);
  // "LoadObjectLibrary" is consumed and only sets the reload flag.
  EXPECT_TRUE(factory->handleMessage("LoadObjectLibrary", empty, 0, 0));
  EXPECT_TRUE(factory->reloadRequested);
  // "EventsReady" is consumed; with no level listed, currentLevel stays -1.
  EXPECT_TRUE(factory->handleMessage("EventsReady", empty, 0, 0));
  EXPECT_EQ(factory->currentLevel, -1) << "no level is listed";
}

TEST_F(FactoryTest, BonesThatNoModelHasChangeNothing) {
  Object* object = create("lamp");
  ASSERT_NE(object, nullptr);
  // With no model holding the bone, the position is the zero vector and attaching leaves boneLink
  // empty.
  EXPECT_EQ(factory->getBonePos("hand"), (Vec3{0, 0, 0}));
  factory->attachObjectToBone(*object, "hand", true);
  EXPECT_EQ(object->boneLink.object, nullptr);

  // A model with the bone: the object follows it from the next update.
  Object* owner = create("lamp");
  // These are static because the captureless lambda assigned to findBone can only reach variables
  // with static storage.
  static Vec3 hand{1, 2, 3};
  static Object* handOwner = nullptr;
  handOwner = owner;
  // Only "hand" resolves, to the owner and the static position; any other name gives an empty
  // BoneHit.
  Factory::findBone = [](const std::string& name) { return name == "hand" ? BoneHit{handOwner, &hand} : BoneHit{}; };
  EXPECT_EQ(factory->getBonePos("hand"), (Vec3{1, 2, 3}));
  EXPECT_EQ(factory->getBonePos("foot"), (Vec3{0, 0, 0}));
  // An unknown bone still changes nothing, even once a finder is set.
  factory->attachObjectToBone(*object, "foot", true);
  EXPECT_EQ(object->boneLink.object, nullptr);
  factory->attachObjectToBone(*object, "hand", true);
  EXPECT_EQ(object->boneLink.object, owner);
  // The object takes the bone position at the next update, not when it is attached.
  factory->update();
  EXPECT_EQ(object->position, (Vec3{1, 2, 3}));
}

}  // namespace
