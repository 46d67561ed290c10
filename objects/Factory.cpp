#include "objects/Factory.h"

#include <algorithm>
#include <ctime>

#include "core/Core.h"
#include "core/Random.h"
#include "core/RawStore.h"
#include "core/TextStream.h"
#include "objects/DataComponent.h"
#include "objects/DataReader.h"
#include "objects/Level.h"
#include "objects/Object.h"
#include "objects/Transform.h"
#include "platform/os/Debug.h"
#include "platform/os/Files.h"

namespace Thornwick {
namespace {

constexpr const char* kArchetypeInstanceName = "Archetype Base";

// The component kinds by creator name, in the order init registers them.
// The kinds whose classes come with the graphics, physics and sound
// systems have no creator here: "Body", "gfxModel", "gfxShape" and
// "Speaker" take their libraries' (see BodySupport); while a library is not
// installed, its nodes are skipped when archetypes load.
//
// Registering asks each class for its type id, and ids are handed out in
// the order first asked: init asks in this order, before anything else
// does, so the "addComponent" and "removeComponent" hooks, which follow the
// ids, run in it too.
struct CreatorEntry {
  const char* name;
  ComponentCreator create;
  int (*typeId)();
};

const CreatorEntry kCreators[] = {
    {"Transform", &Transform::create, &componentTypeId<Transform>},
    {"Body", nullptr, nullptr},
    {"gfxModel", nullptr, nullptr},
    {"gfxShape", nullptr, nullptr},
    {"Data", &Data::create, &componentTypeId<Data>},
    {"Speaker", nullptr, nullptr},
};

EventHandler& router() { return Core::instance().eventHandler; }

constexpr const char* kLevelFolder = "./assets/levels/";
constexpr const char* kLevelList = "./assets/levels/_levels";
constexpr const char* kLevelTemplate = "./assets/levels/_lsBase";
constexpr const char* kIntroLevel = "intro";

void reportLevelName(const std::string& levelName) {
  os::debugOutput("Level " + os::quoted(levelName) + " is not in the level list; nothing is loaded\n");
}

// Why a name given to "saveLevelAs" cannot be a level's name, or null. A
// level name is a file name in the level folder and a line of the list:
// scripts must not reach other folders ("../objects/crate.gof" would
// overwrite an archetype with level text), write over the list or the
// template, add list lines ("x\nintro" would list two levels), or give a
// name that the list reads back as another (it drops blanks at the edges;
// the file system stops a name at a character 0).
const char* levelNameProblem(const std::string& levelName) {
  if (levelName.find_first_of("/\\") != std::string::npos) return "it holds a path separator";
  if (levelName.find("..") != std::string::npos) return "it holds \"..\"";
  if (levelName.find_first_of("\r\n") != std::string::npos ||
      levelName.find(static_cast<char>(kLineEndByte)) != std::string::npos)
    return "it holds a line end";
  if (levelName.find('\0') != std::string::npos) return "it holds a character 0";
  if (isBlank(static_cast<unsigned char>(levelName.front())) || isBlank(static_cast<unsigned char>(levelName.back())))
    return "it starts or ends with a blank";
  if (levelName == "_levels" || levelName == "_lsBase") return "it is the name of the level list or its template";
  return nullptr;
}

// The names of a level list, one a line, in file order.
std::vector<std::string> listNames(TextInput& list) {
  std::vector<std::string> names;
  while (list.good()) {
    skipBlanks(list);
    if (!list.good()) break;
    names.push_back(readLine(list));
  }
  return names;
}

void reportArchetype(const std::string& fileName, const std::string& what) {
  os::debugOutput("Archetype file " + os::quoted(fileName) + ": " + what + "\n");
}

// The archetype's name, its behaviours (the node's first Text list, when it
// is named "behaviors") and one component per child node, made by the
// creator of the child's name and read from the child. The components join
// no system. A child that names no component kind is skipped with one line
// on the debugger output; the rest of the archetype loads.
void loadFromArchetype(Object& archetype, DataNode& node, Factory& factory, const std::string& fileName) {
  archetype.archetypeName = node.name;

  const auto& textLists = node.lists<std::string>();
  if (!textLists.empty() && textLists.front().name == "behaviors") {
    for (const std::string& behaviorName : textLists.front().values) {
      IBehavior* behavior = factory.getBehavior(behaviorName);
      if (!behavior) continue;
      archetype.behaviors[behaviorName] = behavior;
      archetype.listenBehavior(behavior);
    }
  }

  for (const auto& child : node.children) {
    auto creator = factory.creatorsByName.find(child->name);
    if (creator == factory.creatorsByName.end()) {
      reportArchetype(fileName, "component node " + os::quoted(child->name) + " is not a component kind; it is skipped");
      continue;
    }
    if (!creator->second) {
      reportArchetype(fileName, "component " + os::quoted(child->name) + " is not built into this program; it is skipped");
      continue;
    }
    Component* component = creator->second();
    component->id = static_cast<uint32_t>(++factory.nextComponentId);
    component->serialize(*child, /*reading=*/true);
    Component*& slot = archetype.components[component->getTypeID()];
    delete slot;  // a second node of one kind replaces the first
    slot = component;
    component->owner = &archetype;
    if (child->name == "Body" && Factory::bodySupport.scale) archetype.scale = Factory::bodySupport.scale(*component);
  }
}

}  // namespace

Factory::Factory() : name("BrokenFactory") {}

// The copy is the system itself: nothing of the prototype is taken.
Factory::Factory(const Factory&) : ISystem(), IListener(), name("Factory") {
  if (scriptHook) scriptHook(*this);
}

Factory::~Factory() {
  deleteEverything();
  for (Level* level : levels) delete level;
  levels.clear();
  if (scriptUnhook) scriptUnhook(*this);
  if (instance == this) instance = nullptr;
}

void Factory::init() {
  instance = this;
  nextObjectId = 0;
  nextComponentId = 0;

  EventHandler& events = router();
  events.registerListener(*this);
  for (const char* message : {"switchLevel", "EventsReady", "DragBehavior", "LoadObjectLibrary"})
    events.subscribe(handle, message);

  // The engine's generator stands in for the C library's: scripts, the
  // camera shake and the mines all draw from it.
  seedRandom(static_cast<uint32_t>(std::time(nullptr)));
  reloadRequested = false;

  for (CreatorEntry entry : kCreators) {
    if (std::string_view(entry.name) == "Body" && bodySupport.create)
      entry = {entry.name, bodySupport.create, bodySupport.typeId};
    if (std::string_view(entry.name) == "gfxModel" && modelSupport.create)
      entry = {entry.name, modelSupport.create, modelSupport.typeId};
    if (std::string_view(entry.name) == "gfxShape" && shapeSupport.create)
      entry = {entry.name, shapeSupport.create, shapeSupport.typeId};
    if (std::string_view(entry.name) == "Speaker" && speakerSupport.create)
      entry = {entry.name, speakerSupport.create, speakerSupport.typeId};
    creatorsByName[entry.name] = entry.create;
    if (entry.typeId) creatorsByType[entry.typeId()] = entry.create;
  }
}

void Factory::shutdown() {
  unloadLevel();
  deleteEverything();
  if (instance == this) instance = nullptr;
}

void Factory::update() {
  if (reloadRequested) {
    reloadRequested = false;
    loadObjectLibrary();
  }
  if (!pendingLevel.empty()) {
    // Taken out first, so that a level switch asked for while this one
    // loads is kept for the next update.
    const std::string levelName = std::move(pendingLevel);
    pendingLevel.clear();
    switchLevel(levelName);
  }
  destroyPending();
  if (!Core::instance().gamePaused) {
    updateBoneAttachments();
    if (drawHud) drawHud();
  }

  RawStore args;
  args.setF("dt", 1.0f);
  // By id, looked up again after every object: the pass sees objects made
  // meanwhile with greater ids and never an object deleted meanwhile.
  for (auto it = objects.begin(); it != objects.end();) {
    const int id = it->first;
    it->second->scriptCall("update", args);
    it = objects.upper_bound(id);
  }
}

std::string Factory::getName() { return name; }

bool Factory::handleMessage(const std::string& message, const RawStore& args, uint8_t, float) {
  if (message == "switchLevel") {
    // A message without its "level" text throws, as the store's getters do.
    pendingLevel = args.getT("level");
    reloadRequested = true;
    return true;
  }
  if (message == "EventsReady") {
    loadLevelList();
    return true;
  }
  if (message == "DragBehavior") {
    const std::string behaviorName = args.hasT("file") ? args.getT("file") : std::string();
    if (behaviorName.empty()) return false;
    reloadBehavior(behaviorName);
    return true;
  }
  if (message == "LoadObjectLibrary") {
    reloadRequested = true;
    return true;
  }
  return false;
}

bool Factory::handleRequest(const std::string& request, const RawStore&) { return request == "newObj"; }

bool Factory::loadArchetype(const std::string& archetypeName) {
  if (archetypes.count(archetypeName)) return true;
  const std::string fileName = "assets\\objects\\" + archetypeName + ".gof";
  // An archetype that cannot be read is tried again by every node and every
  // level that names it; it is said once.
  DataReader reader;
  if (!reader.open(fileName)) {
    const std::string why = reader.readError().empty() ? "it holds nothing" : reader.readError();
    os::debugOutputOnce("Archetype file " + os::quoted(fileName) + ": " + why + "; no object is made from it\n");
    return false;
  }
  DataNode* node = nullptr;
  for (const auto& child : reader.root.children) {
    if (child->name == archetypeName) {
      node = child.get();
      break;
    }
  }
  if (!node) {
    os::debugOutputOnce("Archetype file " + os::quoted(fileName) + ": no node is named " + os::quoted(archetypeName) +
                        "; no object is made from it\n");
    return false;
  }

  auto* archetype = new Object(archetypeName, 0, kArchetypeInstanceName);
  loadFromArchetype(*archetype, *node, *this, fileName);
  // Archetypes take no messages; having left the router, an archetype never
  // subscribes again, whatever it lists later.
  if (archetype->owner) archetype->owner->unregisterListener(*archetype);
  archetypes[archetypeName] = archetype;
  return true;
}

Object* Factory::createFromArchetype(const std::string& archetypeName) {
  if (!loadArchetype(archetypeName)) return nullptr;
  return cloneObject(*archetypes[archetypeName]);
}

Object* Factory::cloneObject(const Object& source) {
  const int id = ++nextObjectId;
  const std::string& base =
      source.instanceName == kArchetypeInstanceName ? source.archetypeName : source.instanceName;
  auto* object = new Object(source.archetypeName, id, base + "_cpy" + std::to_string(id));
  object->copyFrom(source);
  objects[id] = object;
  return object;
}

void Factory::initObject(Object& object) {
  // A hook may delete the object (a level unloaded from inside it); the
  // remaining hooks are then not run.
  const int id = object.id;
  object.runCreateHooks();
  if (!isLive(id, &object)) return;
  std::vector<std::string> typeNames;
  for (const auto& [typeId, component] : object.components) typeNames.push_back(component->getTypeName());
  for (const std::string& typeName : typeNames) {
    object.runAddComponentHooks(typeName);
    if (!isLive(id, &object)) return;
  }
  object.runAttachHooks();
}

Object* Factory::duplicateObject(const Object& object) {
  if (!loadArchetype(object.archetypeName)) return nullptr;
  Object* copy = cloneObject(object);
  const int id = copy->id;
  initObject(*copy);
  return isLive(id, copy) ? copy : nullptr;
}

IBehavior* Factory::getBehavior(const std::string& behaviorName) {
  auto it = behaviors.find(behaviorName);
  if (it != behaviors.end()) return it->second.get();
  if (!behaviorLoader) return nullptr;
  std::unique_ptr<IBehavior> behavior = behaviorLoader(behaviorName);
  if (!behavior) return nullptr;
  return behaviors.emplace(behaviorName, std::move(behavior)).first->second.get();
}

void Factory::reloadBehavior(const std::string& behaviorName) {
  auto found = behaviors.find(behaviorName);
  if (found == behaviors.end()) {
    getBehavior(behaviorName);
    return;
  }
  IBehavior* behavior = found->second.get();

  // Holders are remembered by name and id, and looked up again after every
  // hook: a "detach" may delete objects, or unload the level and with it the
  // behaviour itself.
  auto stillLoaded = [&] {
    auto it = behaviors.find(behaviorName);
    return it != behaviors.end() && it->second.get() == behavior;
  };
  auto unlist = [&](Object& holder) {
    holder.unlistenBehavior(behavior);
    holder.behaviors.erase(behaviorName);
    holder.behaviorsChanged = true;
  };

  std::vector<std::string> archetypeHolders;
  std::vector<int> objectHolders;
  std::vector<std::string> archetypeNames;
  for (const auto& [archetypeName, archetype] : archetypes) archetypeNames.push_back(archetypeName);
  for (const std::string& archetypeName : archetypeNames) {
    auto it = archetypes.find(archetypeName);
    if (it == archetypes.end()) continue;
    Object* archetype = it->second;
    auto listed = archetype->behaviors.find(behaviorName);
    if (listed == archetype->behaviors.end() || listed->second != behavior) continue;
    archetype->runDetachHook(behavior);
    if (!stillLoaded()) return;
    it = archetypes.find(archetypeName);
    if (it == archetypes.end() || it->second != archetype) continue;
    unlist(*archetype);
    archetypeHolders.push_back(archetypeName);
  }
  int lastId = 0;
  for (auto it = objects.upper_bound(lastId); it != objects.end(); it = objects.upper_bound(lastId)) {
    lastId = it->first;
    Object* object = it->second;
    auto listed = object->behaviors.find(behaviorName);
    if (listed == object->behaviors.end() || listed->second != behavior) continue;
    object->runDetachHook(behavior);
    if (!stillLoaded()) return;
    if (!isLive(lastId, object)) continue;
    unlist(*object);
    objectHolders.push_back(lastId);
  }

  if (behaviorReloader) behaviorReloader(*behavior);

  for (const std::string& archetypeName : archetypeHolders) {
    auto it = archetypes.find(archetypeName);
    if (it != archetypes.end()) it->second->insertBehavior(behavior);
  }
  for (int id : objectHolders) {
    auto it = objects.find(id);
    if (it != objects.end()) it->second->insertBehavior(behavior);
  }
}

void Factory::destroyPending() {
  // Deleting an object can queue more (the objects that die with it), with
  // ids on either side of its own; the loop runs until nothing is queued.
  while (!pendingDestroy.empty()) {
    const int id = *pendingDestroy.begin();
    pendingDestroy.erase(pendingDestroy.begin());
    auto it = objects.find(id);
    if (it == objects.end()) continue;
    Object* object = it->second;
    // Out of the map before its hooks run, so nothing reached from them
    // (another deletion, a level unload) can delete it a second time. The
    // hooks run before the destructor, so that an exception from one
    // reaches the caller instead of escaping a destructor.
    objects.erase(it);
    try {
      object->runDestructionHooks();
    } catch (...) {
      delete object;
      throw;
    }
    delete object;
  }
}

void Factory::updateBoneAttachments() {
  for (auto& [id, object] : objects) object->followBone();
}

Object* Factory::getObjectByID(int32_t id) const {
  auto it = objects.find(id);
  return it == objects.end() ? nullptr : it->second;
}

void Factory::cannotGoOn(const std::string& problem) {
  os::debugOutput(problem + "\n");
  if (haltReason.empty()) haltReason = problem;
}

void Factory::loadLevelList() {
  currentLevel = -1;
  const std::string listName = "Level list " + os::quoted(kLevelList);
  TextInput list = openInputFile(kLevelList);
  if (!list.is_open()) {
    cannotGoOn(listName + ": " + list.error() + "; there is no level to load");
    return;
  }
  int first = -1;
  for (const std::string& levelName : listNames(list)) {
    auto* level = new Level(levelName, kLevelFolder + levelName);
    level->loadScript();
    // The record's own place: a list read a second time maps its names to
    // the records made now, not to those of the first reading.
    const int index = static_cast<int>(levels.size());
    levels.push_back(level);
    levelIndex[level->name] = index;
    if (first == -1) first = index;
  }
  if (first == -1) {
    cannotGoOn(listName + ": it names no level; there is no level to load");
    return;
  }

  Level& level = *levels[first];
  // The first level is what starts the game, through its load function;
  // without one it starts nothing (a damaged list names no level that
  // exists, a damaged script defines nothing).
  if (level.loadFunction.IsNull())
    cannotGoOn(listName + ": its first level " + os::quoted(level.name) + " has no function level.load (its script " +
               os::quoted(level.path + ".nut") + " did not run or define one), so nothing can start the game");
  level.unload();
  loadLevelAt(first);
  currentLevel = first;
  for (int i = 0; i < static_cast<int>(levels.size()); ++i)
    if (i != first) levels[i]->unload();
}

void Factory::loadLevel(const std::string& levelName) {
  auto it = levelIndex.find(levelName);
  if (it == levelIndex.end()) {
    reportLevelName(levelName);
    return;
  }
  if (refusedWhileLoading(levelName)) return;
  currentLevel = it->second;
  loadLevelAt(currentLevel);
}

void Factory::loadLevelAt(int index) {
  // Marked while its objects are placed and its load function runs, so that
  // levels that switch to each other from their load functions end in one
  // refused switch, not in a stack that overflows.
  Level& level = *levels[index];
  loadingLevels.push_back(level.name);
  struct Unmark {
    std::vector<std::string>& loading;
    ~Unmark() { loading.pop_back(); }
  } unmark{loadingLevels};
  level.load(*this);
}

bool Factory::refusedWhileLoading(const std::string& levelName) const {
  if (std::find(loadingLevels.begin(), loadingLevels.end(), levelName) == loadingLevels.end()) return false;
  std::string chain;
  for (const std::string& loading : loadingLevels) chain += os::quoted(loading) + " -> ";
  os::debugOutput("Level " + os::quoted(levelName) + " is asked for while it is still loading (" + chain +
                  os::quoted(levelName) + "); the request is refused, and the level loaded last stays\n");
  return true;
}

void Factory::unloadLevel() {
  pendingDestroy.clear();
  if (currentLevel >= 0 && currentLevel < static_cast<int>(levels.size())) levels[currentLevel]->unload();
  deleteEverything();
  currentLevel = -1;
}

void Factory::switchLevel(const std::string& levelName) {
  // An unknown name, or one still loading, is refused before anything is
  // unloaded.
  if (!levelIndex.count(levelName)) {
    reportLevelName(levelName);
    return;
  }
  if (refusedWhileLoading(levelName)) return;
  if (currentLevel != -1) unloadLevel();
  loadLevel(levelName);
}

void Factory::loadObjectLibrary() {
  // "intro" is the level behind the main menu, and its load function opens
  // it: a list without it, or an intro without one, leaves the player in
  // front of a scene with no menu.
  const auto intro = levelIndex.find(kIntroLevel);
  if (intro == levelIndex.end()) {
    cannotGoOn("Level list " + os::quoted(kLevelList) + ": it does not name \"" + kIntroLevel +
               "\", the level behind the main menu, so the game cannot go on");
    return;
  }
  const Level& level = *levels[intro->second];
  if (level.loadFunction.IsNull())
    cannotGoOn("Level \"" + std::string(kIntroLevel) + "\": it has no function level.load (its script " +
               os::quoted(level.path + ".nut") + " did not run or define one), and without it no main menu opens");
  switchLevel(kIntroLevel);
}

void Factory::saveLevelAs(const std::string& requestedName) {
  const std::string levelName = requestedName.empty() ? "level" + std::to_string(levels.size()) : requestedName;
  if (const char* problem = levelNameProblem(levelName)) {
    os::debugOutput("Level name " + os::quoted(levelName) + " is refused: " + problem +
                    "; nothing is saved\n");
    return;
  }
  const std::string path = kLevelFolder + levelName;
  const std::string scriptPath = path + ".nut";

  // Every file is written beside its old one first; they take their places
  // only once all of them are whole, so a save that fails anywhere leaves
  // every old file as it was, and the list never names a level without a
  // file.
  os::FileReplacement save;
  auto notSaved = [&](const std::string& file, const std::string& why) {
    os::debugOutput(file + ": " + why + "; the level is not saved\n");
  };
  if (!save.stage(path, levelFileText(*this, path)))
    return notSaved("Level file " + os::quoted(path), save.error());
  // A level's own script is never replaced: saving the level that is
  // running (from its own script) keeps the script that runs it.
  if (!os::fileExists(scriptPath)) {
    std::string script;
    TextInput base = openInputFile(kLevelTemplate);
    if (base.is_open())
      script = levelScriptFromTemplate(base.str());
    else if (base.error() != os::kFileIsMissing)
      os::debugOutput("Level template " + os::quoted(kLevelTemplate) + ": " + base.error() +
                      "; the script of level " + os::quoted(levelName) + " starts empty\n");
    if (!save.stage(scriptPath, script)) return notSaved("Level script " + os::quoted(scriptPath), save.error());
  }
  // Listed once: a name saved again keeps its one line.
  std::string listed;
  const std::string listProblem = os::readWholeFile(kLevelList, listed, os::limits::kTextData);
  if (!listProblem.empty() && listProblem != os::kFileIsMissing)
    return notSaved("Level list " + os::quoted(kLevelList), listProblem);
  TextInput names;
  names.openText(listed);
  const std::vector<std::string> listedNames = listNames(names);
  if (std::find(listedNames.begin(), listedNames.end(), levelName) == listedNames.end()) {
    // A list whose last line has no line end gets one first, so that the
    // new name is a line of its own.
    if (!listed.empty() && listed.back() != '\n' && static_cast<unsigned char>(listed.back()) != kLineEndByte)
      listed += "\r\n";
    listed += levelName + "\r\n";
    if (!save.stage(kLevelList, listed)) return notSaved("Level list " + os::quoted(kLevelList), save.error());
  }
  if (!save.commit()) return notSaved("Level " + os::quoted(levelName), save.error());

  auto* level = new Level(levelName, path);
  level->loadScript();
  levels.push_back(level);
  levelIndex[levelName] = static_cast<int>(levels.size()) - 1;  // a name saved again: its newest record
}

void Factory::attachObjectToBone(Object& object, const std::string& boneName, bool destroyWithOwner) {
  if (!findBone) return;
  const BoneHit hit = findBone(boneName);
  if (!hit.owner || !hit.position) return;
  object.attachToBone(*hit.owner, hit.position, destroyWithOwner);
}

Vec3 Factory::getBonePos(const std::string& boneName) const {
  if (!findBone) return {};
  const BoneHit hit = findBone(boneName);
  return hit.position ? *hit.position : Vec3{};
}

// Live objects first (ascending id), then archetypes, then the behaviours
// they listed; no hook runs.
void Factory::deleteEverything() {
  while (!objects.empty()) {
    Object* object = objects.begin()->second;
    objects.erase(objects.begin());
    object->skipDestroyHooks = true;
    delete object;
  }
  while (!archetypes.empty()) {
    Object* archetype = archetypes.begin()->second;
    archetypes.erase(archetypes.begin());
    archetype->skipDestroyHooks = true;
    delete archetype;
  }
  // Deleted objects may have queued the objects on their bones.
  pendingDestroy.clear();
  behaviors.clear();
}

bool Factory::isLive(int id, const Object* object) const {
  auto it = objects.find(id);
  return it != objects.end() && it->second == object;
}

}  // namespace Thornwick
