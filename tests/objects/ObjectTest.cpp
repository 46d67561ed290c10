/*
 * Tests Object's own rules using C++ fake behaviours and TestPart components that count their
 * instances. The cases cover hook order from start-up to deletion, component copying and
 * replacement, and message dispatch with the cases that end it. They also cover router
 * subscriptions, the update pass and bone following. make puts each object straight into the
 * factory's map under the given id, without hooks. Behaviours are owned by the fixture so they
 * outlive those objects. Every behaviour call lands in the shared log as "name:what", and the
 * cases compare that log exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeBehavior.h"
#include "core/Core.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/Object.h"

using namespace Thornwick;
using Thornwick::testing::FakeBehavior;
using Log = std::vector<std::string>;

namespace {

// A component class of its own per N, counting what happens to its
// instances.
template <int N>
class TestPart : public Component {
 public:
  // live counts constructed minus destroyed instances of this N, so a case can tell which parts
  // were deleted.
  TestPart() { ++live; }
  ~TestPart() override { --live; }
  void attach() override { ++attached; }
  void detach() override { ++detached; }
  std::string getTypeName() const override { return "Part" + std::to_string(N); }
  // componentTypeId of the template itself, so Part1 and Part2 have different type ids.
  int getTypeID() const override { return componentTypeId<TestPart>(); }
  // Copies only `value` and assumes the source has the same N.
  void copyFrom(const Component& source) override { value = static_cast<const TestPart&>(source).value; }
  void serialize(DataNode&, bool) override {}
  static Component* create() { return new TestPart; }

  static inline int typeId = 0;
  // These counters are static and are not reset by the fixture; one case reads detached relative
  // to a value saved first.
  static inline int live = 0, attached = 0, detached = 0;
  int value = 0;
};

class ObjectTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Un-pausing first keeps a pause left by an earlier case from affecting this one.
    Core::instance().gamePaused = false;
    factory.init();
    // Part1 is asked first, so it has the smaller type id.
    factory.creatorsByType[componentTypeId<TestPart<1>>()] = &TestPart<1>::create;
    factory.creatorsByType[componentTypeId<TestPart<2>>()] = &TestPart<2>::create;
    // "missing" yields no behaviour, so addBehavior can fail. Any other name becomes a fake that
    // answers "jump" and the attach and detach hooks.
    factory.behaviorLoader = [this](const std::string& name) -> std::unique_ptr<IBehavior> {
      if (name == "missing") return nullptr;
      return std::make_unique<FakeBehavior>(name, std::set<std::string>{"jump"},
                                            std::set<std::string>{"attach", "detach"}, log);
    };
  }
  void TearDown() override { Core::instance().gamePaused = false; }

  // Makes a fake owned by the fixture; it answers only the messages and functions given and logs
  // to the shared log.
  FakeBehavior& behavior(const std::string& name, std::set<std::string> messages,
                         std::set<std::string> functions = {}) {
    owned.push_back(std::make_unique<FakeBehavior>(name, std::move(messages), std::move(functions), log));
    return *owned.back();
  }
  // Answers all six hooks but no message.
  FakeBehavior& withHooks(const std::string& name) {
    return behavior(name, {}, {"create", "destroy", "attach", "detach", "addComponent", "removeComponent"});
  }
  // Registers the object directly in the factory's map under the given id; the factory deletes it
  // like any other object.
  Object& make(int id) {
    auto* object = new Object("crate", id, "crate_cpy" + std::to_string(id));
    factory.objects[id] = object;
    return *object;
  }
  // Looks for the object's handle in the router's list for that message.
  bool subscribed(const Object& object, const std::string& message) const {
    const auto& lists = Core::instance().eventHandler.subscriptions;
    auto it = lists.find(message);
    return it != lists.end() && std::count(it->second.begin(), it->second.end(), object.handle) > 0;
  }

  Log log;
  std::vector<std::unique_ptr<FakeBehavior>> owned;  // outlive the factory's objects
  Factory factory;
};

TEST_F(ObjectTest, NewObjectIsZeroAndHoldsAHandle) {
  Object& object = make(1);
  // A new object's rotation is all zeros, not the identity quaternion.
  EXPECT_EQ(object.rotation, Quaternion(0, 0, 0, 0));
  EXPECT_EQ(object.position.x + object.position.y + object.position.z, 0.0f);
  EXPECT_EQ(Core::instance().eventHandler.listenerOf(object.handle), &object);
  // Each object obtains a listener handle when it is constructed, and stays subscribed to
  // "obtainListenHandle" with it.
  EXPECT_TRUE(subscribed(object, "obtainListenHandle"));
  EXPECT_EQ(object.getComponent<Data>(), nullptr);
  // With no Data component, REQ_VAL returns false.
  EXPECT_FALSE(object.REQ_VAL("health", "s32"));  // no Data: false, not a crash
}

TEST_F(ObjectTest, HooksRunInTheirOrderFromStartUpToDeletion) {
  Object source("crate", 0, "Archetype Base");
  // Part2 is inserted first and b before a. The hooks below still run Part1 first and a first,
  // whereas message dispatch keeps the listing order.
  source.components[componentTypeId<TestPart<2>>()] = new TestPart<2>;
  source.components[componentTypeId<TestPart<1>>()] = new TestPart<1>;
  source.insertBehavior(&withHooks("b"));
  source.insertBehavior(&withHooks("a"));
  Object& object = make(1);
  // copyFrom copies the parts and attaches them, but runs no behaviour hook.
  object.copyFrom(source);
  EXPECT_TRUE(log.empty()) << "copying runs no hook";
  EXPECT_EQ(TestPart<1>::attached, 1);

  factory.initObject(object);
  EXPECT_EQ(log, (Log{"a:create", "b:create", "a:addComponent(Part1)", "b:addComponent(Part1)",
                      "a:addComponent(Part2)", "b:addComponent(Part2)", "a:attach", "b:attach"}));

  log.clear();
  object.destroy();
  EXPECT_EQ(factory.objects.count(1), 1u) << "destroy only queues";
  factory.destroyPending();
  EXPECT_EQ(log, (Log{"a:removeComponent(Part1)", "b:removeComponent(Part1)", "a:removeComponent(Part2)",
                      "b:removeComponent(Part2)", "a:detach", "b:detach", "a:destroy", "b:destroy"}));
  EXPECT_EQ(factory.objects.count(1), 0u);
  // The copy's two parts were deleted with it; the source's two remain until the case ends.
  EXPECT_EQ(TestPart<1>::live + TestPart<2>::live, 2) << "only the source's parts are left";
}

TEST_F(ObjectTest, LevelUnloadingDeletesWithoutHooks) {
  Object& object = make(1);
  object.insertBehavior(&withHooks("a"));
  object.components[componentTypeId<TestPart<1>>()] = new TestPart<1>;
  // With this flag, deletion frees the parts and the object but skips every behaviour hook.
  object.skipDestroyHooks = true;
  object.destroy();
  factory.destroyPending();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(TestPart<1>::live, 0);
}

TEST_F(ObjectTest, ComponentsAreAddedReplacedAndRemoved) {
  TestPart<1> source;
  source.value = 7;
  Object& object = make(1);
  object.insertBehavior(&withHooks("a"));
  const int before = TestPart<1>::detached;
  // The component is copied by value into a new instance owned by the object.
  object.copyComponent(source);
  auto* first = object.getComponent<TestPart<1>>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, 7);
  EXPECT_EQ(first->owner, &object);
  EXPECT_EQ(object.getComponent<TestPart<2>>(), nullptr);

  source.value = 8;
  // A second copy of the same type replaces the first: the old one is detached and deleted.
  object.copyComponent(source);  // replaces: the former one leaves its system and goes
  auto* second = object.getComponent<TestPart<1>>();
  EXPECT_EQ(second->value, 8);
  // Component ids come from a counter, and the replacement is the second component made.
  EXPECT_EQ(second->id, 2u);
  EXPECT_EQ(TestPart<1>::detached, before + 1);
  EXPECT_EQ(TestPart<1>::live, 2);  // the source and the copy

  // Runs removeComponent for each part and deletes it; only the stack-held source is left alive.
  object.destroyComponents();
  EXPECT_EQ(log, (Log{"a:removeComponent(Part1)"}));
  EXPECT_TRUE(object.components.empty());
  EXPECT_EQ(TestPart<1>::live, 1);
}

struct DispatchCase {
  const char* what;
  std::function<void(ObjectTest&, Object&)> firstDoes;  // what the first-listed behaviour does
  Log calls;
};

// Behaviour b is listed before a, so the list order (not the name order)
// shows; b acts from inside its call.
TEST_F(ObjectTest, DispatchStopsWhereItsRulesSay) {
  // Each case gives what b does inside its own "jump" call and the log expected afterwards.
  // "c:attach" appears because the loader's fakes answer attach.
  const std::vector<DispatchCase> cases = {
      {"both run, in listing order", nullptr, {"b:jump", "a:jump"}},
      {"removing itself ends the dispatch", [](ObjectTest&, Object& o) { o.removeBehavior("b"); }, {"b:jump"}},
      {"adding a behaviour ends it", [](ObjectTest&, Object& o) { o.addBehavior("c"); }, {"b:jump", "c:attach"}},
      {"an exception ends it quietly", [](ObjectTest&, Object&) { throw std::runtime_error("engine"); },
       {"b:jump"}},
      {"destroy only queues, the dispatch goes on", [](ObjectTest&, Object& o) { o.destroy(); },
       {"b:jump", "a:jump"}},
      {"deleting its own object ends it",
       [](ObjectTest& t, Object& o) {
         // Deletes the object in the middle of its own dispatch, without queuing it.
         t.factory.objects.erase(o.id);
         delete &o;
       },
       {"b:jump"}},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    Object& object = make(1);
    FakeBehavior& b = behavior("b", {"jump"});
    object.insertBehavior(&b);
    object.insertBehavior(&behavior("a", {"jump"}));
    // c is captured by copy so that the effect does not depend on the loop variable.
    if (c.firstDoes) b.effect = [&, c](Object& o, const std::string&) { c.firstDoes(*this, o); };
    // handleMessage returns false even when behaviours handled the message.
    EXPECT_FALSE(object.handleMessage("jump", RawStore(), 0, 0.0f)) << "objects never consume";
    EXPECT_EQ(log, c.calls);
    // Clears what each case left behind, so the next case's make(1) finds slot 1 empty.
    factory.destroyPending();
    if (factory.objects.count(1)) {
      delete factory.objects[1];
      factory.objects.erase(1);
    }
  }
}

TEST_F(ObjectTest, MessagesGoThroughTheRouterAsCopies) {
  Object& object = make(1);
  FakeBehavior& a = behavior("a", {"jump"});
  object.insertBehavior(&a);
  // Inserting a behaviour subscribes the object to that behaviour's messages.
  EXPECT_TRUE(subscribed(object, "jump"));
  RawStore args;
  args.setI("height", 3);
  Core::instance().eventHandler.sendImmediateWith("jump", 0, args);
  EXPECT_EQ(log, (Log{"a:jump"}));
  // The behaviour receives a different store from the one sent, holding the same values.
  EXPECT_NE(a.lastStore, &args);
  EXPECT_EQ(a.lastStoreCopy.getI("height"), 3);

  log.clear();
  // A message that no behaviour lists reaches nothing and is not consumed.
  EXPECT_FALSE(object.handleMessage("land", args, 0, 0.0f));
  EXPECT_TRUE(log.empty());
}

// Leaving a message's list while the router delivers that very message must
// not make it skip the listener after us.
TEST_F(ObjectTest, LeavingAListDuringItsDeliveryKeepsTheOthersInIt) {
  Object& first = make(1);
  Object& second = make(2);
  FakeBehavior& leaves = behavior("leaves", {"jump"}, {"detach"});
  leaves.effect = [](Object& o, const std::string& what) {
    // The behaviour leaves the "jump" list while the router is delivering "jump".
    if (what == "jump") o.removeBehavior("leaves");
  };
  first.insertBehavior(&leaves);
  second.insertBehavior(&behavior("stays", {"jump"}));
  Core::instance().eventHandler.sendImmediate("jump", 0);
  // Removing the behaviour runs its detach hook, and the next listener in the list still gets the
  // message.
  EXPECT_EQ(log, (Log{"leaves:jump", "leaves:detach", "stays:jump"}));
  EXPECT_FALSE(subscribed(first, "jump"));
  EXPECT_TRUE(subscribed(second, "jump"));
  const auto& list = Core::instance().eventHandler.subscriptions.find("jump")->second;
  EXPECT_EQ(std::count(list.begin(), list.end(), ListenerHandle(0)), 0) << "the list is compacted after the walk";
}

TEST_F(ObjectTest, PausedObjectsIgnoreMessagesButUpdateStillRuns) {
  Object& object = make(1);
  object.insertBehavior(&behavior("a", {"jump", "update"}, {"update"}));
  Core::instance().gamePaused = true;
  // While paused, the message reaches no behaviour, but the factory's update pass still calls
  // update with dt 1.0.
  object.handleMessage("jump", RawStore(), 0, 0.0f);
  factory.update();
  EXPECT_EQ(log, (Log{"a:update"}));
  EXPECT_FLOAT_EQ(owned.back()->lastStoreCopy.getF("dt"), 1.0f);
}

TEST_F(ObjectTest, UpdateReachesOnlyBehavioursListedUnderIt) {
  Object& object = make(1);
  // The update pass goes by the "update" message list, so a behaviour that only has the function
  // is not called.
  object.insertBehavior(&behavior("a", {}, {"update"}));  // has the function, not the message
  object.insertBehavior(&behavior("b", {"update"}, {"update"}));
  factory.update();
  EXPECT_EQ(log, (Log{"b:update"}));
}

// A behaviour that unloads the level deletes objects at once, its own among
// them, while the update pass walks them.
TEST_F(ObjectTest, TheUpdatePassSurvivesAnUnloadFromInsideIt) {
  Object& first = make(1);
  Object& second = make(2);
  FakeBehavior& unloads = behavior("unloads", {"update"}, {"update"});
  // Shutting down inside the first update call deletes every object, its own included. The pass
  // then stops, so "after" and "other" never run.
  unloads.effect = [this](Object&, const std::string&) { factory.shutdown(); };
  first.insertBehavior(&unloads);
  first.insertBehavior(&behavior("after", {"update"}, {"update"}));
  second.insertBehavior(&behavior("other", {"update"}, {"update"}));
  factory.update();
  EXPECT_EQ(log, (Log{"unloads:update"}));
  EXPECT_TRUE(factory.objects.empty());
}

TEST_F(ObjectTest, ScriptCallStopsWhenTheBehavioursChange) {
  Object& object = make(1);
  FakeBehavior& a = behavior("a", {"hit"}, {"hit"});
  object.insertBehavior(&a);
  object.insertBehavior(&behavior("b", {"hit"}, {"hit"}));
  // Both the special call and the ordinary call reach every behaviour that has the function, in
  // listing order.
  object.scriptCallSpecial("hit");
  EXPECT_EQ(log, (Log{"a:hit", "b:hit"}));

  log.clear();
  // Adding a behaviour during the call ends it after a, so b is skipped.
  a.effect = [](Object& o, const std::string&) { o.addBehavior("c"); };
  object.scriptCall("hit", RawStore());
  EXPECT_EQ(log, (Log{"a:hit", "c:attach"}));
}

TEST_F(ObjectTest, DoubleListingRunsTwiceAndOneRemovalDropsBoth) {
  Object& object = make(1);
  FakeBehavior& a = behavior("a", {"jump"}, {"attach", "detach"});
  // The same behaviour inserted twice is listed twice and handles each message twice.
  object.insertBehavior(&a);
  object.insertBehavior(&a);
  object.handleMessage("jump", RawStore(), 0, 0.0f);
  EXPECT_EQ(log, (Log{"a:jump", "a:jump"}));

  log.clear();
  // One removal drops both listings and runs detach once; the second removal finds nothing to
  // remove.
  object.removeBehavior("a");
  object.removeBehavior("a");  // no longer held: nothing
  EXPECT_EQ(log, (Log{"a:detach"}));
  EXPECT_FALSE(object.hasBehavior("a"));
  EXPECT_FALSE(subscribed(object, "jump"));
  EXPECT_TRUE(object.messageBehaviors.empty());
  object.handleMessage("jump", RawStore(), 0, 0.0f);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ObjectTest, RemoveAllBehaviorsLeavesEverySubscription) {
  Object& object = make(1);
  object.insertBehavior(&behavior("b", {"jump"}, {"detach"}));
  object.insertBehavior(&behavior("a", {"land"}, {"detach"}));
  // Cleared first, so the check below proves that removeAllBehaviors sets it.
  object.behaviorsChanged = false;
  object.removeAllBehaviors();
  // Detach runs a before b, even though b was inserted first.
  EXPECT_EQ(log, (Log{"a:detach", "b:detach"}));
  EXPECT_TRUE(object.behaviors.empty());
  EXPECT_TRUE(object.messageBehaviors.empty());
  EXPECT_TRUE(object.behaviorsChanged);
  EXPECT_FALSE(subscribed(object, "jump"));
  // The object leaves even its handle subscription.
  EXPECT_FALSE(subscribed(object, "obtainListenHandle"));

  // Adding a behaviour after a full removal subscribes the object again.
  object.addBehavior("c");  // listens again from scratch
  EXPECT_TRUE(subscribed(object, "jump"));
  // When the loader yields nothing, no behaviour is added.
  object.addBehavior("missing");
  EXPECT_FALSE(object.hasBehavior("missing"));
}

TEST_F(ObjectTest, ArchetypesNeverSubscribeAgain) {
  Object archetype("crate", 0, "Archetype Base");
  const ListenerHandle former = archetype.handle;
  // Once unregistered, inserting a behaviour does not register the object again or subscribe it.
  // The message list is still recorded, so copies can take it over.
  Core::instance().eventHandler.unregisterListener(archetype);
  archetype.insertBehavior(&behavior("a", {"jump"}));
  EXPECT_EQ(archetype.handle, former);
  EXPECT_FALSE(subscribed(archetype, "jump"));
  EXPECT_EQ(archetype.messageBehaviors["jump"].size(), 1u);
}

// Bones: the test holds the bone positions a model's skeleton would.
TEST_F(ObjectTest, ObjectsFollowBonesAndLetGoWithTheirOwner) {
  Vec3 hand{1, 2, 3};
  Object& owner = make(1);
  Object& dies = make(2);
  Object& stays = make(3);
  // The first follower dies with its owner; the second is only freed.
  dies.attachToBone(owner, &hand, true);
  stays.attachToBone(owner, &hand, false);
  // Copies the bone position into both followers at once, giving x = 1.
  factory.updateBoneAttachments();
  // Moves the bone; the paused update must leave the followers at the old position.
  hand = {4, 5, 6};
  Core::instance().gamePaused = true;
  factory.update();  // paused: no following
  EXPECT_EQ(stays.position.x, 1.0f);
  Core::instance().gamePaused = false;
  factory.update();
  EXPECT_EQ(stays.position.z, 6.0f);

  owner.destroy();
  // The owner's deletion queues the flagged follower, and it is deleted in the same call. The
  // other follower is let go.
  factory.destroyPending();  // the follower with the flag has a greater id: it goes in the same pass
  EXPECT_EQ(factory.objects.count(1), 0u);
  EXPECT_EQ(factory.objects.count(2), 0u);
  ASSERT_EQ(factory.objects.count(3), 1u);
  EXPECT_EQ(stays.boneLink.object, nullptr);
  // The freed follower keeps the position of its last follow, where y is 5.
  EXPECT_EQ(stays.position.y, 5.0f) << "a freed follower stays where it was";
}

TEST_F(ObjectTest, AFollowerWithASmallerIdGoesInTheSamePass) {
  Vec3 bone;
  Object& follower = make(1);
  Object& owner = make(2);
  // The follower's id is smaller than its owner's, so it is queued after the pass has already gone
  // past id 1.
  follower.attachToBone(owner, &bone, true);
  owner.destroy();
  factory.destroyPending();
  EXPECT_EQ(factory.objects.count(1), 0u) << "every queued object goes, whatever its id";
  EXPECT_TRUE(factory.pendingDestroy.empty());
}

TEST_F(ObjectTest, OwnersListOnlyLiveFollowers) {
  Vec3 bone{1, 1, 1};
  Object& first = make(1);
  Object& second = make(2);
  Object& follower = make(3);
  follower.attachToBone(first, &bone, true);
  // Attaching to a second owner removes the follower from the first owner's list.
  follower.attachToBone(second, &bone, true);  // attached again: leaves the first owner
  EXPECT_TRUE(first.attachedObjects.empty());
  ASSERT_EQ(second.attachedObjects.size(), 1u);
  EXPECT_EQ(follower.boneLink.object, &second);

  follower.destroy();
  // Deleting a follower takes it out of its owner's list, so deleting the owner later touches no
  // freed follower.
  factory.destroyPending();
  EXPECT_TRUE(second.attachedObjects.empty());
  second.destroy();
  factory.destroyPending();  // touches no deleted follower (ASan watches)
  // Only the first owner is left.
  EXPECT_EQ(factory.objects.size(), 1u);
}

}  // namespace
