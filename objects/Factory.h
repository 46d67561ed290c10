#pragma once
// Factory: the game layer's system that owns every game object. It reads
// archetypes (object templates in "assets\objects\<name>.gof"), makes live
// objects and copies of objects, builds components by creator name, owns
// and shares the behaviour scripts, deletes objects when asked, moves
// objects that follow bones and runs every object's "update" once a frame.
//
// What it keeps true:
// - An archetype is read once per name and kept until the level unloads.
//   It has id 0 and the instance name "Archetype Base", is not in `objects`,
//   left the router once it was built and never subscribes again (its
//   behaviour lists hold no subscriptions), and its components join no
//   system.
// - Object ids and component ids only grow: both counters start at 0 in
//   init and are never reset, so the first copy is object 1 and an id is
//   never given twice in one run.
// - Deletion asked for during a frame (Object "destroy") waits for the next
//   update, and then every queued live object is deleted, also those queued
//   by the deletions themselves (objects that die with their bone owner),
//   whatever their id.
// - The "update" pass visits the live objects in ascending id order; an
//   object made during the pass with a greater id is visited in it, and an
//   object deleted during it is never touched again.
// - Every loaded behaviour is owned here and shared by all objects that list
//   it; none is deleted while an object still lists it.
//
// Its copy constructor is the real system (the game layer adds systems by
// copying prototypes): the copy takes nothing from the prototype, is named
// "Factory" and publishes itself to scripts as the root-table global
// "gFactory" (through scriptHook, which the script side of the factory
// installs). A default-constructed factory is the prototype,
// "BrokenFactory".
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/IListener.h"
#include "core/ISystem.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "objects/Component.h"
#include "objects/ObjectBehavior.h"

namespace Thornwick {

class Object;
struct Level;

// What a bone lookup finds: the object whose model has the bone and the
// bone's world position inside that model's skeleton (null when no model
// has a bone of that name).
struct BoneHit {
  Object* owner = nullptr;
  const Vec3* position = nullptr;
};

// What the objects need of bodies, whose class comes with the physics
// library above this one; that library fills Factory::bodySupport at
// start-up. While it is empty no object has a body and "Body" nodes are
// skipped.
struct BodySupport {
  ComponentCreator create = nullptr;  // the "Body" creator
  int (*typeId)() = nullptr;
  // The object's Body, when it has one, takes the position.
  void (*setPosition)(Object& object, const Vec3& position) = nullptr;
  // A body's scale, which an archetype takes from its "Body" node.
  Vec3 (*scale)(const Component& body) = nullptr;
  // A level places an object: its Body, when it has one, takes the object's
  // scale and rotation and rebuilds its bounding volumes from the scale.
  void (*place)(Object& object) = nullptr;
  // A saved level takes position, scale and orientation from the Body; false
  // when the object has none (its own values are written then).
  bool (*placement)(const Object& object, Vec3& position, Vec3& scale, Quaternion& orientation) = nullptr;
};

class Factory : public ISystem, public IListener {
 public:
  Factory();
  Factory(const Factory& prototype);
  Factory& operator=(const Factory&) = delete;
  // Deletes whatever objects, archetypes and behaviours are left, without
  // hooks, and leaves the script root table.
  ~Factory() override;

  void init() override;
  // Unloads the level (no hooks), then clears `instance`.
  void shutdown() override;
  void update() override;
  std::string getName() override;

  bool handleMessage(const std::string& message, const RawStore& args, uint8_t flags, float sendTime) override;
  bool handleRequest(const std::string& request, const RawStore& args) override;

  // Makes sure the archetype is read; false when its file cannot be read or
  // has no top-level node of that name.
  bool loadArchetype(const std::string& archetypeName);
  // A live copy of the archetype, no hook run; null when it cannot be read.
  Object* createFromArchetype(const std::string& archetypeName);
  // A new live object copied from `source` (its components attached to
  // their systems, its behaviours listed), named after it; no hook runs.
  Object* cloneObject(const Object& source);
  // The start-up hooks: "create", "addComponent" per component, "attach".
  void initObject(Object& object);
  // Object "clone": a copy of the object itself with its start-up hooks;
  // null when its archetype cannot be read.
  Object* duplicateObject(const Object& object);
  // The behaviour of that script name, loaded on first use and shared; null
  // when there is no behaviour loader.
  IBehavior* getBehavior(const std::string& name);
  // Reads a behaviour's script again; every holder gets "detach" before and
  // keeps listing it after (no "attach"). Loads it when it is not loaded.
  void reloadBehavior(const std::string& name);
  // Deletes the queued objects (hooks run) until the queue is empty.
  void destroyPending();
  // Every live object that follows a bone takes the bone's position.
  void updateBoneAttachments();
  // The live object of that id, or null (also for 0, the archetypes' id).
  Object* getObjectByID(int32_t id) const;

  // Levels (see objects/Level.h). The level list "./assets/levels/_levels"
  // is read on "EventsReady": every listed level's script runs then, and
  // the first level is loaded. A name that is not listed is refused with
  // one line on the debugger output and changes nothing; so is a level
  // asked for while it is still loading (two levels whose load functions
  // switch to each other).
  //
  // The levels the engine loads by itself must give something to load: a
  // list that cannot be read or names no level, a first level without a
  // load function, a list without "intro" or an intro without a load
  // function leave the player with nothing to play. Each is said in one line and kept in
  // haltReason, and the game layer ends the program with it.
  void loadLevelList();
  // Loads the named level on top of whatever is live (no unload first).
  void loadLevel(const std::string& levelName);
  // Calls the current level's unload function, then deletes every live
  // object, archetype and behaviour, without hooks.
  void unloadLevel();
  // Unloads the current level when there is one, then loads the named one.
  void switchLevel(const std::string& levelName);
  // switchLevel("intro").
  void loadObjectLibrary();
  // Writes the live objects as the level file "./assets/levels/<name>",
  // its script from the template "_lsBase" (an empty one without a
  // template) unless the level has a script already, which is kept, adds
  // the name to the list unless it is listed, and makes its record (not
  // loaded). Every file is written whole beside its old one and put in
  // place only when all of them were written: a save that fails (a full
  // disk, a folder that cannot be written) says why in one line and leaves
  // every old file as it was. An empty name becomes "level" and the number
  // of levels listed. The name is a file name: one with a path separator,
  // "..", a line end, a character 0 or a blank at either end, or the name
  // of the list or the template, is refused with one line and nothing is
  // written or listed.
  void saveLevelAs(const std::string& levelName);

  // "attachObjectToBone": the object follows the bone of that name from the
  // next update on; nothing happens when no model has such a bone.
  void attachObjectToBone(Object& object, const std::string& boneName, bool destroyWithOwner);
  // "getBonePos": the bone's world position, (0, 0, 0) when there is none.
  Vec3 getBonePos(const std::string& boneName) const;

  // The factory of the running game, set by init and cleared by shutdown.
  static inline Factory* instance = nullptr;
  // Installed by the factory's script side: binds the script class
  // "Factory", stores the factory as "gFactory" and gives it its behaviour
  // loader and reloader. Called by the copy constructor; nothing when not
  // installed.
  static inline void (*scriptHook)(Factory& factory) = nullptr;
  // Undoes scriptHook for a factory being deleted (the root table no longer
  // names it).
  static inline void (*scriptUnhook)(Factory& factory) = nullptr;
  // Finds a bone among the registered models. The graphics system installs
  // its own; without one no bone exists.
  static inline BoneHit (*findBone)(const std::string& boneName) = nullptr;
  // Files the HUD for the frame while the game is not paused; the user
  // interface installs it. Without one there is no HUD.
  static inline void (*drawHud)() = nullptr;

  // Filled by the physics library (see BodySupport).
  static inline constinit BodySupport bodySupport{};
  // The "Speaker" creator and type id, filled by the sound library (create, typeId only).
  static inline constinit BodySupport speakerSupport{};
  // The "gfxModel" and "gfxShape" creators and type ids, filled by the
  // graphics library (create, typeId only).
  static inline constinit BodySupport modelSupport{};
  static inline constinit BodySupport shapeSupport{};

  std::string name;
  std::map<std::string, Object*> archetypes;  // owned
  std::map<int, Object*> objects;             // live objects by id, owned
  std::map<std::string, std::unique_ptr<IBehavior>> behaviors;
  std::map<std::string, ComponentCreator> creatorsByName;
  std::map<int, ComponentCreator> creatorsByType;
  int nextObjectId = 0;
  int nextComponentId = 0;
  std::set<int> pendingDestroy;
  std::vector<Level*> levels;  // owned
  std::map<std::string, int> levelIndex;
  int currentLevel = -1;
  bool reloadRequested = false;
  std::string pendingLevel;
  // Why the game cannot go on (see loadLevelList); empty while it can.
  std::string haltReason;

  // Makes the behaviour of a script name (the script side's loader in the
  // game; tests give their own).
  std::function<std::unique_ptr<IBehavior>(const std::string& name)> behaviorLoader;
  // Reads a loaded behaviour's script again in place, so that the objects
  // listing it keep their pointers; nothing is read again without one.
  std::function<void(IBehavior& behavior)> behaviorReloader;

 private:
  void deleteEverything();
  bool isLive(int id, const Object* object) const;
  // Says the problem and keeps the first one in haltReason.
  void cannotGoOn(const std::string& problem);
  void loadLevelAt(int index);
  // True, with one line, when the level is among those loading now.
  bool refusedWhileLoading(const std::string& levelName) const;

  std::vector<std::string> loadingLevels;  // the levels whose load is running, outermost first
};

}  // namespace Thornwick
