#include "objects/Level.h"

#include <sstream>
#include <vector>

#include "core/Core.h"
#include "objects/DataReader.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "platform/os/Debug.h"
#include "squirrel/bind/Table.h"
#include "squirrel/bind/Vm.h"

namespace Thornwick {
namespace {

constexpr const char* kLineEnd = "\r\n";

void reportLevel(const std::string& path, const std::string& what) {
  os::debugOutput("Level file \"" + path + "\": " + what + "\n");
}

// One placed object: its entries by type and position, its behaviours, its
// hooks. What the node lacks stays as the archetype gave it.
void placeObject(Factory& factory, const DataNode& node, const std::string& path) {
  if (!factory.loadArchetype(node.name)) {
    reportLevel(path, "the archetype \"" + node.name + "\" cannot be read; its object is not placed");
    return;
  }
  Object* object = factory.cloneObject(*factory.archetypes.at(node.name));

  std::vector<std::string> missing;
  const auto& texts = node.entries<std::string>();
  const auto& vectors = node.entries<Vec3>();
  const auto& orientations = node.entries<Quaternion>();
  if (!texts.empty())
    object->instanceName = texts[0].value;
  else
    missing.push_back("an instance name (Text)");
  // Position, scale and orientation go to the object's body as well; the
  // body then rebuilds its bounding volumes from the scale.
  if (!vectors.empty())
    object->setPosition(vectors[0].value);
  else
    missing.push_back("a position (first vec3)");
  if (vectors.size() > 1)
    object->scale = vectors[1].value;
  else
    missing.push_back("a scale (second vec3)");
  if (!orientations.empty())
    object->rotation = orientations[0].value;
  else
    missing.push_back("an orientation (Quat)");
  if (Factory::bodySupport.place) Factory::bodySupport.place(*object);
  if (!missing.empty()) {
    std::string list;
    for (size_t i = 0; i < missing.size(); ++i) list += (i ? ", " : "") + missing[i];
    reportLevel(path, "the object \"" + node.name + "\" lacks " + list + "; the archetype's values stand");
  }

  const auto& textLists = node.lists<std::string>();
  if (!textLists.empty() && textLists.front().name == "behaviors") {
    for (const std::string& behaviorName : textLists.front().values)
      if (IBehavior* behavior = factory.getBehavior(behaviorName)) object->insertBehavior(behavior);
  }

  // A "create" hook may delete the object (or unload the level); its
  // "attach" hooks then do not run.
  const int id = object->id;
  object->runCreateHooks();
  if (factory.getObjectByID(id) == object) object->runAttachHooks();
}

std::string floats(std::initializer_list<float> values) {
  std::ostringstream out;
  bool first = true;
  for (float value : values) {
    if (!first) out << ",";
    out << value;
    first = false;
  }
  return out.str();
}

}  // namespace

void Level::loadScript() {
  HSQUIRRELVM vm = bind::defaultVM();
  if (!vm) return;
  script = std::make_unique<bind::Script>(vm);
  try {
    script->CompileFile(path + ".nut");
  } catch (const bind::Exception&) {
    script.reset();  // the machine has printed why
    return;
  }
  script->Run();  // a run-time error is printed and loading goes on

  const bind::Object table = bind::RootTable(vm).GetSlot("level");
  if (table.GetType() == OT_TABLE) {
    const bind::Object load = table.GetSlot("load");
    const bind::Object unload = table.GetSlot("unload");
    if (!load.IsNull()) loadFunction = bind::Function(table, load);
    if (!unload.IsNull()) unloadFunction = bind::Function(table, unload);
  }
  bind::runClosure(vm, bind::compileText(vm, "level.clear();", "", /*printErrors=*/true));
}

void Level::load(Factory& factory) {
  loadObjects(factory);
  Core& core = Core::instance();
  core.gamePaused = false;
  core.levelLoaded = true;
  if (!loadFunction.IsNull()) loadFunction.Execute();
  loaded = true;
}

void Level::loadObjects(Factory& factory) {
  DataReader reader;
  if (!reader.open(path)) return;
  // The tree is this call's own: hooks that unload or load levels meanwhile
  // change the objects, not the nodes still to be placed.
  for (const auto& node : reader.root.children) placeObject(factory, *node, path);
}

void Level::unload() {
  if (!loaded) return;
  // Marked first, so that an unload function that unloads the level itself
  // is not called a second time.
  loaded = false;
  if (!unloadFunction.IsNull()) unloadFunction.Execute();
}

std::string levelFileText(const Factory& factory) {
  std::string text;
  for (const auto& [id, object] : factory.objects) {
    // The body holds the live placement; an object without one has its own.
    Vec3 p = object->position, s = object->scale;
    Quaternion q = object->rotation;
    if (Factory::bodySupport.placement) Factory::bodySupport.placement(*object, p, s, q);
    text += object->archetypeName + kLineEnd;
    text += std::string("{") + kLineEnd;
    text += "  Text:instance=" + object->instanceName + kLineEnd;
    text += "  vec3:position=" + floats({p.x, p.y, p.z}) + kLineEnd;
    text += "  vec3:scale=" + floats({s.x, s.y, s.z}) + kLineEnd;
    text += "  Quat:orient=" + floats({q.w, q.x, q.y, q.z}) + kLineEnd;
    if (!object->behaviors.empty()) {
      text += std::string("  behaviors|Text") + kLineEnd + "  {" + kLineEnd;
      for (const auto& [behaviorName, behavior] : object->behaviors) text += "    " + behaviorName + kLineEnd;
      text += std::string("  }") + kLineEnd;
    }
    text += std::string("}") + kLineEnd;
  }
  return text;
}

std::string levelScriptFromTemplate(const std::string& templateText) {
  std::string text;
  std::string line;
  for (char c : templateText) {
    if (c == '\n' || static_cast<unsigned char>(c) == kLineEndByte) {
      text += line + kLineEnd;
      line.clear();
    } else {
      line += c;
    }
  }
  // The end of the template ends the last line, also an empty one.
  text += line + kLineEnd;
  return text;
}

}  // namespace Thornwick
