#pragma once
// Object: one game object. A named thing with a position, a scale and a
// rotation, at most one component per component class (owned, kept by type
// id), and the behaviour scripts it lists (shared, owned by the Factory).
//
// What it keeps true:
// - The object is subscribed to a message name exactly while some listed
//   behaviour handles it (messageBehaviors has a non-empty list for it).
//   A behaviour listed twice is in each of its lists twice and runs twice.
// - Every insertion or removal of a behaviour sets behaviorsChanged; a
//   dispatch clears it first and stops after the first call that set it, so
//   no loop walks a list that a behaviour function changed under it.
// - No loop of this object touches it after its deletion: a loop watches
//   for its own object's destructor (DeathWatch) and ends at once.
// - An owner's attachedObjects names only live objects that follow one of
//   its bones, and an attached object's boneLink names its one owner.
//
// A new object has position, scale and rotation all zero (the zero
// quaternion, not the identity), no components and no behaviours.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/IListener.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "objects/Component.h"
#include "objects/ObjectBehavior.h"
#include "squirrel/bind/Live.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class Object;

// As Object::boneLink: the owner whose model has the bone, and the bone's
// world position inside that model's skeleton. As an entry of
// Object::attachedObjects: the attached object and whether it dies with the
// owner.
struct BoneAttachment {
  Object* object = nullptr;
  bool destroyWithOwner = false;
  const Vec3* bonePosition = nullptr;
};

// Tracked: a script that keeps an object after its deletion gets a script
// error when it uses it ("the object is not a class instance").
class Object : public IListener, public bind::Tracked {
 public:
  // Registers with the core's router and subscribes to "obtainListenHandle"
  // (a name nothing sends), so that the object holds a handle from now on.
  Object(std::string archetypeName, int32_t id, std::string instanceName);
  // runDestructionHooks unless they ran; then deletes the components, lets
  // go of the objects on its bones (queueing those that die with it) and
  // leaves its own owner's list.
  ~Object() override;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  template <class T>
  T* getComponent() const {
    auto it = components.find(componentTypeId<T>());
    return it == components.end() ? nullptr : static_cast<T*>(it->second);
  }

  // A copy of `source` made by the Factory's creator for its class, with
  // the next component id, stored under its type id and attached to its
  // system. A component of that class the object already had is detached
  // and deleted first.
  void copyComponent(const Component& source);
  // Placement, components (copied) and behaviours (listed, no hook) of
  // `source`, after dropping what this object had.
  void copyFrom(const Object& source);
  // "removeComponent" hooks for each component, then the component goes.
  void destroyComponents();

  // Lists a behaviour under its name (replacing an entry of that name) and
  // subscribes to its messages; runs no hook.
  void insertBehavior(IBehavior* behavior);
  void listenBehavior(IBehavior* behavior);
  // Removes every occurrence of the behaviour from its message lists; a list
  // that becomes empty unsubscribes the object from that message.
  void unlistenBehavior(IBehavior* behavior);

  // Unless skipDestroyHooks: "removeComponent" per component (type-id
  // order), "detach" and "destroy" for every behaviour; then sets
  // skipDestroyHooks. The Factory runs them before it deletes the object,
  // so that an exception from a hook reaches its caller rather than
  // escaping a destructor.
  void runDestructionHooks();
  void runCreateHooks();
  void runDestroyHooks();
  void runAttachHooks();
  void runAttachHook(IBehavior* behavior);
  void runDetachHook(IBehavior* behavior);
  void runAddComponentHooks(const std::string& typeName);
  void runRemoveComponentHooks(const std::string& typeName);

  // Hands the message to the behaviours listed under its name, unless the
  // game is paused. Always false: objects never consume a message.
  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;

  // Calls function `name` of the behaviours listed under the message `name`
  // with a copy of args (scriptCallSpecial: with the object alone).
  void scriptCall(const std::string& name, const RawStore& args);
  void scriptCallSpecial(const std::string& name);

  // position = v, and the Body's position when the object has one.
  void setPosition(const Vec3& v);
  void setPositionVector(const Vec3& v) { setPosition(v); }

  // The behaviour of that script name from the Factory, listed, then its
  // "attach" hook. Nothing happens when the Factory has none to give.
  void addBehavior(const std::string& name);
  // "detach" of the behaviour, then unlisted; nothing when not held.
  void removeBehavior(const std::string& name);
  // Unsubscribes from everything, "detach" for every behaviour, then
  // forgets them all.
  void removeAllBehaviors();
  bool hasBehavior(const std::string& name) const;
  const std::string& getArchetype() const { return archetypeName; }
  const std::string& getInstanceName() const { return instanceName; }
  // Queues the object for deletion at the Factory's next update.
  void destroy();

  // Whether the Data component holds `key` in the map named by typeName;
  // false for an object without one.
  bool REQ_VAL(const std::string& key, const std::string& typeName) const;

  // The script class "Object" (no script constructor).
  static void bindScript(HSQUIRRELVM vm);

  // Follows the bone at bonePosition of boneOwner's model from now on, leaving
  // the list of the owner it followed before.
  void attachToBone(Object& boneOwner, const Vec3* bonePosition, bool destroyWithOwner);
  // Copies the followed bone's position into position (nothing when the
  // object follows no bone).
  void followBone();

  int32_t id = 0;
  Vec3 position;
  Vec3 scale;
  Quaternion rotation;
  std::string instanceName;
  std::string archetypeName;
  std::map<int, Component*> components;  // owned
  std::map<std::string, IBehavior*> behaviors;  // shared, not owned
  std::map<std::string, std::vector<IBehavior*>> messageBehaviors;
  BoneAttachment boneLink;
  std::vector<BoneAttachment> attachedObjects;
  bool behaviorsChanged = false;
  bool skipDestroyHooks = false;

 private:
  class DeathWatch;
  void subscribeTo(const std::string& message);
  void unsubscribeFrom(const std::string& message);
  void leaveOwner();
  std::vector<IBehavior*> behaviorsInNameOrder() const;
  void runHookForAll(const std::string& hook, BehaviorArgument argument);
  void callEach(const std::string& name, const RawStore* args);

  DeathWatch* watch = nullptr;  // the innermost loop running over this object
};

}  // namespace Thornwick
