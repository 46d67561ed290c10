/*
 * Gives the factory its script side: a loader that makes script behaviours, a reloader for them,
 * and the script class "Factory", whose functions forward to the factory. Each bound function
 * takes the factory as its first parameter; most then forward to the member of the same name.
 * attachFactoryToScripts binds the class and stores the factory as the global "gFactory".
 * detachFactoryFromScripts clears that global only for the factory it names. installFactoryScripts
 * hands both functions to Factory so that its copy constructor and destructor call them.
 */
#include "objects/FactoryScript.h"

#include <memory>
#include <string>
#include <vector>

#include "graphics/gfxModel.h"
#include "graphics/gfxShape.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "objects/ObjectScriptBehavior.h"
#include "objects/Transform.h"
#include "physics/Body.h"
#include "script/Behavior.h"
#include "script/ScriptVec.h"
#include "sound/Speaker.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {
namespace {

// Set only after a full bind; detach compares against it, so deleting any other factory leaves
// "gFactory" alone.
Factory* published = nullptr;  // the factory "gFactory" names

// A listing of the archetypes was built and thrown away here; nothing of
// it ever reached the player or the developer.
void dumpObjects(Factory*) {}

void loadLevel(Factory* factory, std::string levelName) { factory->loadLevel(levelName); }
void unloadLevel(Factory* factory) { factory->unloadLevel(); }
void switchLevel(Factory* factory, std::string levelName) { factory->switchLevel(levelName); }
void loadObjectLibrary(Factory* factory) { factory->loadObjectLibrary(); }
void saveLevelAs(Factory* factory, std::string levelName) { factory->saveLevelAs(levelName); }

// The factory parameter is unused; each lookup goes by component type alone.
Transform* getTransform(Factory*, Object* object) { return object->getComponent<Transform>(); }
Data* getData(Factory*, Object* object) { return object->getComponent<Data>(); }
Body* getBody(Factory*, Object* object) { return object->getComponent<Body>(); }
gfxShape* getgfxShape(Factory*, Object* object) { return object->getComponent<gfxShape>(); }
gfxModel* getgfxModel(Factory*, Object* object) { return object->getComponent<gfxModel>(); }
Speaker* getSpeaker(Factory*, Object* object) { return object->getComponent<Speaker>(); }

// The names are copied first so that the walk does not rest on the map while reload hooks run and
// may add or remove behaviours.
void refreshBehaviors(Factory* factory) {
  std::vector<std::string> names;
  for (const auto& [behaviorName, behavior] : factory->behaviors) names.push_back(behaviorName);
  for (const std::string& behaviorName : names) factory->reloadBehavior(behaviorName);
}

Object* createObject(Factory* factory, std::string archetypeName) {
  Object* object = factory->createFromArchetype(archetypeName);
  if (!object) return nullptr;
  // The id is read before the hooks, because a hook may delete the object and its fields can no
  // longer be read.
  const int id = object->id;
  factory->initObject(*object);
  // A start-up hook may have deleted it again.
  return factory->getObjectByID(id) == object ? object : nullptr;
}

void attachObjectToBone(Factory* factory, Object* object, std::string boneName, bool destroyWithOwner) {
  factory->attachObjectToBone(*object, boneName, destroyWithOwner);
}

ScriptVec3 getBonePos(Factory* factory, std::string boneName) { return factory->getBonePos(boneName); }

Object* getObjectByID(Factory* factory, int id) { return factory->getObjectByID(id); }

}  // namespace

void attachFactoryToScripts(Factory& factory) {
  // The loader and reloader are set before the machine check, so behaviours can be made even when
  // nothing is bound.
  factory.behaviorLoader = [](const std::string& behaviorName) -> std::unique_ptr<IBehavior> {
    return std::make_unique<ScriptBehavior<Behavior>>(behaviorName);
  };
  factory.behaviorReloader = [](IBehavior& behavior) {
    // A behaviour of another type is left as it is.
    if (auto* script = dynamic_cast<ScriptBehavior<Behavior>*>(&behavior)) script->behavior.reload();
  };
  HSQUIRRELVM vm = bind::defaultVM();
  // With no machine, "gFactory" and published are not set.
  if (!vm) return;
  bind::Class<Factory, bind::NoConstructor>(vm, "Factory")
      .GlobalFunc("dumpObjects", &dumpObjects)
      .GlobalFunc("loadLevel", &loadLevel)
      .GlobalFunc("unloadLevel", &unloadLevel)
      .GlobalFunc("switchLevel", &switchLevel)
      .GlobalFunc("loadObjectLibrary", &loadObjectLibrary)
      .GlobalFunc("saveLevelAs", &saveLevelAs)
      .GlobalFunc("getTransform", &getTransform)
      .GlobalFunc("getBody", &getBody)
      .GlobalFunc("getgfxShape", &getgfxShape)
      .GlobalFunc("getgfxModel", &getgfxModel)
      .GlobalFunc("getData", &getData)
      .GlobalFunc("getSpeaker", &getSpeaker)
      .GlobalFunc("refreshBehaviors", &refreshBehaviors)
      .GlobalFunc("createObject", &createObject)
      .GlobalFunc("attachObjectToBone", &attachObjectToBone)
      .GlobalFunc("getBonePos", &getBonePos)
      .GlobalFunc("getObjectByID", &getObjectByID);
  bind::RootTable(vm).SetInstance("gFactory", &factory);
  published = &factory;
}

void detachFactoryFromScripts(Factory& factory) {
  if (published != &factory) return;
  published = nullptr;
  if (HSQUIRRELVM vm = bind::defaultVM()) bind::RootTable(vm).SetValue("gFactory", nullptr);
}

void installFactoryScripts() {
  Factory::scriptHook = &attachFactoryToScripts;
  Factory::scriptUnhook = &detachFactoryFromScripts;
}

}  // namespace Thornwick
