#include "objects/Factory.h"

#include "core/Core.h"
#include "core/RawStore.h"
#include "objects/DataComponent.h"
#include "objects/Object.h"
#include "objects/Transform.h"

namespace Thornwick {

Factory::~Factory() {
  shutdown();
  if (instance == this) instance = nullptr;
}

void Factory::init() {
  instance = this;
  nextObjectId = 0;
  nextComponentId = 0;
  auto add = [this](const std::string& name, int typeId, ComponentCreator creator) {
    creatorsByName[name] = creator;
    creatorsByType[typeId] = creator;
  };
  add("Transform", componentTypeId<Transform>(), &Transform::create);
  add("Data", componentTypeId<Data>(), &Data::create);
}

Object* Factory::cloneObject(const Object& source) {
  const int id = ++nextObjectId;
  const std::string& base = source.instanceName == "Archetype Base" ? source.archetypeName : source.instanceName;
  auto* object = new Object(source.archetypeName, id, base + "_cpy" + std::to_string(id));
  object->copyFrom(source);
  objects[id] = object;
  return object;
}

Object* Factory::duplicateObject(const Object& source) {
  Object* object = cloneObject(source);
  initObject(*object);
  return object;
}

void Factory::initObject(Object& object) {
  object.runCreateHooks();
  std::vector<std::string> typeNames;
  for (const auto& [typeId, component] : object.components) typeNames.push_back(component->getTypeName());
  for (const std::string& typeName : typeNames) object.runAddComponentHooks(typeName);
  object.runAttachHooks();
}

// Objects leave without hooks, as in level unloading; the behaviours go
// after every object that listed them.
void Factory::shutdown() {
  std::map<int, Object*> live = std::move(objects);
  objects.clear();
  for (auto& [id, object] : live) {
    object->skipDestroyHooks = true;
    delete object;
  }
  pendingDestroy.clear();
  behaviors.clear();
}

void Factory::update() {
  destroyPending();
  if (!Core::instance().gamePaused) updateBoneAttachments();
  RawStore args;
  args.setF("dt", 1.0f);
  // An object queued meanwhile stays until the next update; the walk goes by
  // id so that an object made by a behaviour's "update" is not missed or
  // visited twice.
  for (auto it = objects.begin(); it != objects.end();) {
    const int id = it->first;
    it->second->scriptCall("update", args);
    it = objects.upper_bound(id);
  }
}

std::string Factory::getName() { return "Factory"; }

IBehavior* Factory::getBehavior(const std::string& name) {
  auto it = behaviors.find(name);
  if (it != behaviors.end()) return it->second.get();
  if (!behaviorLoader) return nullptr;
  std::unique_ptr<IBehavior> behavior = behaviorLoader(name);
  if (!behavior) return nullptr;
  return behaviors.emplace(name, std::move(behavior)).first->second.get();
}

void Factory::destroyPending() {
  for (auto it = pendingDestroy.begin(); it != pendingDestroy.end(); it = pendingDestroy.upper_bound(*it)) {
    auto live = objects.find(*it);
    if (live == objects.end()) continue;
    Object* object = live->second;
    object->runDestructionHooks();
    objects.erase(*it);
    delete object;
  }
  pendingDestroy.clear();
}

void Factory::updateBoneAttachments() {
  for (auto& [id, object] : objects) object->followBone();
}

}  // namespace Thornwick
