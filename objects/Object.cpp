#include "objects/Object.h"

#include <algorithm>

#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/RawStore.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"

namespace Thornwick {

// A loop over this object's behaviours registers one of these on the stack;
// the destructor clears every one that is still registered, so the loop can
// tell after each script call whether its object still exists. Loops nest
// (a hook sending an immediate message to its own object), hence the chain.
class Object::DeathWatch {
 public:
  explicit DeathWatch(Object& object) : object(&object), outer(object.watch) { object.watch = this; }
  ~DeathWatch() {
    if (object) object->watch = outer;
  }
  DeathWatch(const DeathWatch&) = delete;
  DeathWatch& operator=(const DeathWatch&) = delete;
  bool alive() const { return object != nullptr; }

  Object* object;
  DeathWatch* outer;
};

Object::Object(std::string archetypeName, int32_t id, std::string instanceName)
    : id(id), instanceName(std::move(instanceName)), archetypeName(std::move(archetypeName)) {
  subscribeTo("obtainListenHandle");
}

void Object::runDestructionHooks() {
  if (skipDestroyHooks) return;
  skipDestroyHooks = true;
  std::vector<std::string> typeNames;
  for (const auto& [typeId, component] : components) typeNames.push_back(component->getTypeName());
  for (const std::string& typeName : typeNames) runRemoveComponentHooks(typeName);
  for (IBehavior* behavior : behaviorsInNameOrder()) runDetachHook(behavior);
  runDestroyHooks();
}

Object::~Object() {
  runDestructionHooks();
  for (auto& [typeId, component] : components) delete component;
  components.clear();

  // The objects on this object's bones stay where they are, free; those
  // that die with it are queued exactly as "destroy" does.
  const std::vector<BoneAttachment> attached = std::move(attachedObjects);
  attachedObjects.clear();
  for (const BoneAttachment& entry : attached) {
    Object* follower = entry.object;
    if (follower->boneLink.object == this) follower->boneLink = BoneAttachment{};
    std::erase_if(follower->attachedObjects, [this](const BoneAttachment& e) { return e.object == this; });
    if (entry.destroyWithOwner) follower->destroy();
  }
  leaveOwner();

  for (DeathWatch* w = watch; w; w = w->outer) w->object = nullptr;
  // The IListener destructor unregisters the object from the router.
}

void Object::subscribeTo(const std::string& message) {
  if (!owner && handle == 0) Core::instance().eventHandler.registerListener(*this);
  // An archetype was unregistered after it was built: its old handle no
  // longer validates and must never be subscribed again.
  if (!owner) return;
  owner->subscribe(handle, message);
}

void Object::unsubscribeFrom(const std::string& message) {
  if (!owner) return;
  // The router has no removal from one list only. Writing 0 over our
  // entries is what it does itself inside a walk (a 0 is skipped and never
  // shifts the entries a running delivery has still to visit); removing
  // the handle 0 afterwards then compacts the lists now, or at the end of
  // the running walk.
  auto it = owner->subscriptions.find(message);
  if (it == owner->subscriptions.end()) return;
  for (ListenerHandle& h : it->second)
    if (h == handle) h = 0;
  owner->unsubscribeHandle(0);
}

void Object::copyComponent(const Component& source) {
  Factory* factory = Factory::instance;
  if (!factory) return;
  auto creator = factory->creatorsByType.find(source.getTypeID());
  if (creator == factory->creatorsByType.end()) return;
  Component* component = creator->second();
  component->id = static_cast<uint32_t>(++factory->nextComponentId);
  component->copyFrom(source);
  Component*& slot = components[component->getTypeID()];
  if (slot) {
    slot->detach();
    delete slot;
  }
  slot = component;
  component->owner = this;
  component->attach();
}

void Object::copyFrom(const Object& source) {
  destroyComponents();
  removeAllBehaviors();
  scale = source.scale;
  rotation = source.rotation;
  setPosition(source.position);
  for (const auto& [typeId, component] : source.components) copyComponent(*component);
  for (const auto& [name, behavior] : source.behaviors) insertBehavior(behavior);
}

void Object::destroyComponents() {
  while (!components.empty()) {
    auto first = components.begin();
    Component* component = first->second;
    runRemoveComponentHooks(component->getTypeName());
    // A hook may have removed components itself; only what is still held
    // goes here.
    auto it = components.find(first->first);
    if (it == components.end() || it->second != component) continue;
    components.erase(it);
    delete component;
  }
}

void Object::insertBehavior(IBehavior* behavior) {
  behaviors[behavior->getName()] = behavior;
  listenBehavior(behavior);
  behaviorsChanged = true;
}

void Object::listenBehavior(IBehavior* behavior) {
  for (const std::string& message : behavior->messageNames()) {
    auto it = messageBehaviors.find(message);
    if (it == messageBehaviors.end()) {
      subscribeTo(message);
      it = messageBehaviors.emplace(message, std::vector<IBehavior*>()).first;
    }
    it->second.push_back(behavior);
  }
}

void Object::unlistenBehavior(IBehavior* behavior) {
  for (const std::string& message : behavior->messageNames()) {
    auto it = messageBehaviors.find(message);
    if (it == messageBehaviors.end()) continue;
    std::erase(it->second, behavior);
    if (it->second.empty()) {
      unsubscribeFrom(message);
      messageBehaviors.erase(it);
    }
  }
}

std::vector<IBehavior*> Object::behaviorsInNameOrder() const {
  std::vector<IBehavior*> list;
  list.reserve(behaviors.size());
  for (const auto& [name, behavior] : behaviors) list.push_back(behavior);
  return list;
}

// Hooks have no guard: an exception leaves the operation that fired them.
// The list is taken before the first call, since a hook may add or remove
// behaviours; the behaviours themselves live as long as the Factory.
void Object::runHookForAll(const std::string& hook, BehaviorArgument argument) {
  DeathWatch watch(*this);
  for (IBehavior* behavior : behaviorsInNameOrder()) {
    if (behavior->hasFunction(hook)) behavior->callFunction(hook, *this, argument);
    if (!watch.alive()) return;
  }
}

void Object::runCreateHooks() { runHookForAll("create", {}); }
void Object::runDestroyHooks() { runHookForAll("destroy", {}); }
void Object::runAttachHooks() { runHookForAll("attach", {}); }

void Object::runAttachHook(IBehavior* behavior) {
  if (behavior->hasFunction("attach")) behavior->callFunction("attach", *this, {});
}

void Object::runDetachHook(IBehavior* behavior) {
  if (behavior->hasFunction("detach")) behavior->callFunction("detach", *this, {});
}

void Object::runAddComponentHooks(const std::string& typeName) { runHookForAll("addComponent", {&typeName, nullptr}); }

void Object::runRemoveComponentHooks(const std::string& typeName) {
  runHookForAll("removeComponent", {&typeName, nullptr});
}

bool Object::handleMessage(const std::string& name, const RawStore& args, uint8_t, float) {
  if (Core::instance().gamePaused) return false;
  auto it = messageBehaviors.find(name);
  if (it == messageBehaviors.end() || it->second.empty()) return false;
  const RawStore copy(args);
  const std::vector<IBehavior*> list = it->second;
  behaviorsChanged = false;
  DeathWatch watch(*this);
  for (IBehavior* behavior : list) {
    try {
      behavior->callMessage(name, *this, copy);
    } catch (...) {
      // Thrown by engine code a script called: this message's dispatch ends
      // here, and the router goes on to the next listener.
      break;
    }
    if (!watch.alive() || behaviorsChanged) break;
  }
  return false;
}

void Object::callEach(const std::string& name, const RawStore* args) {
  auto it = messageBehaviors.find(name);
  if (it == messageBehaviors.end() || it->second.empty()) return;
  RawStore copy;
  if (args) copy = *args;
  const size_t behaviorCount = behaviors.size();
  const size_t messageCount = messageBehaviors.size();
  const std::vector<IBehavior*> list = it->second;
  DeathWatch watch(*this);
  for (IBehavior* behavior : list) {
    try {
      behavior->callFunction(name, *this, {nullptr, args ? &copy : nullptr});
    } catch (...) {
      break;
    }
    if (!watch.alive()) break;
    if (behaviors.size() != behaviorCount || messageBehaviors.size() != messageCount) break;
  }
}

void Object::scriptCall(const std::string& name, const RawStore& args) { callEach(name, &args); }

void Object::scriptCallSpecial(const std::string& name) { callEach(name, nullptr); }

void Object::setPosition(const Vec3& v) {
  position = v;
  // The body, when there is one, moves with the object.
  if (Factory::bodySupport.setPosition) Factory::bodySupport.setPosition(*this, v);
}

void Object::addBehavior(const std::string& name) {
  Factory* factory = Factory::instance;
  IBehavior* behavior = factory ? factory->getBehavior(name) : nullptr;
  if (!behavior) return;
  insertBehavior(behavior);
  runAttachHook(behavior);
}

void Object::removeBehavior(const std::string& name) {
  auto it = behaviors.find(name);
  if (it == behaviors.end()) return;
  IBehavior* behavior = it->second;
  DeathWatch watch(*this);
  runDetachHook(behavior);
  if (!watch.alive()) return;
  unlistenBehavior(behavior);
  behaviors.erase(name);
  behaviorsChanged = true;
}

void Object::removeAllBehaviors() {
  if (owner) owner->unsubscribeHandle(handle);
  DeathWatch watch(*this);
  for (IBehavior* behavior : behaviorsInNameOrder()) {
    runDetachHook(behavior);
    if (!watch.alive()) return;
  }
  behaviors.clear();
  messageBehaviors.clear();
  behaviorsChanged = true;
}

bool Object::hasBehavior(const std::string& name) const { return behaviors.count(name) != 0; }

void Object::destroy() {
  if (Factory::instance) Factory::instance->pendingDestroy.insert(id);
}

bool Object::REQ_VAL(const std::string& key, const std::string& typeName) const {
  const Data* data = getComponent<Data>();
  return data && data->exists(key, typeName);
}

void Object::leaveOwner() {
  if (Object* former = boneLink.object)
    std::erase_if(former->attachedObjects, [this](const BoneAttachment& e) { return e.object == this; });
  boneLink = BoneAttachment{};
}

void Object::attachToBone(Object& boneOwner, const Vec3* bonePosition, bool destroyWithOwner) {
  leaveOwner();
  boneLink = BoneAttachment{&boneOwner, false, bonePosition};
  boneOwner.attachedObjects.push_back(BoneAttachment{this, destroyWithOwner, nullptr});
}

void Object::followBone() {
  if (boneLink.object && boneLink.bonePosition) setPosition(*boneLink.bonePosition);
}

}  // namespace Thornwick
