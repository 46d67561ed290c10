#pragma once
// The object factory: archetypes, live objects, levels and behaviours.
// What is built so far is what objects themselves rely on: the live objects
// by id, the deferred deletion queue, the shared behaviours and the
// per-frame pass (deletions, bone following, "update"). Archetypes, levels
// and the script class come with the rest of the factory.
//
// Deletion is deferred: "destroy" only queues an id, and the next update
// deletes the queued objects in ascending id order. An id queued during
// that pass (an object dying with its owner) is deleted in the same pass
// when it is greater than the one being deleted; a smaller one is dropped.
// So no object is deleted while a dispatch or the update pass walks it.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/ISystem.h"
#include "objects/Component.h"
#include "objects/ObjectBehavior.h"

namespace Thornwick {

class Object;

class Factory : public ISystem {
 public:
  Factory() = default;
  // The game layer adds its systems as copies of prototypes; a copy takes
  // nothing from its prototype.
  Factory(const Factory&) : Factory() {}
  Factory& operator=(const Factory&) = delete;
  ~Factory() override;

  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;

  // The behaviour of that script name, made by behaviorLoader on first use
  // and shared from then on; null when there is no loader.
  IBehavior* getBehavior(const std::string& name);
  // A live copy of source under the next object id, named after it
  // ("<base>_cpy<id>"), with copies of its components; no hook runs.
  Object* cloneObject(const Object& source);
  // The script method "clone": cloneObject, then the start-up hooks.
  Object* duplicateObject(const Object& source);
  // The start-up hooks of a new object: "create", "addComponent" for each
  // component (type-id order), then "attach".
  void initObject(Object& object);
  // Deletes the queued objects (hooks run), then empties the queue.
  void destroyPending();
  // Every live object that follows a bone takes the bone's position.
  void updateBoneAttachments();

  // The factory of the running game, set by init.
  static inline Factory* instance = nullptr;

  std::map<int, Object*> objects;  // live objects, owned
  std::set<int> pendingDestroy;
  std::map<std::string, ComponentCreator> creatorsByName;
  std::map<int, ComponentCreator> creatorsByType;
  int nextObjectId = 0;
  int nextComponentId = 0;
  std::map<std::string, std::unique_ptr<IBehavior>> behaviors;
  // Makes the behaviour of a script name; installed by the script library.
  std::function<std::unique_ptr<IBehavior>(const std::string& name)> behaviorLoader;
};

}  // namespace Thornwick
