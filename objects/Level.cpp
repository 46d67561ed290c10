#include "objects/Level.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "core/Core.h"
#include "objects/DataReader.h"
#include "objects/DataWriter.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "platform/os/Debug.h"
#include "platform/os/Files.h"
#include "squirrel/bind/Table.h"
#include "squirrel/bind/Vm.h"

namespace Thornwick {
namespace {

constexpr const char* kLineEnd = "\r\n";

void reportLevel(const std::string& path, const std::string& what) {
  os::debugOutput("Level file " + os::quoted(path) + ": " + what + "\n");
}

bool hasBody(const Object& object) {
  return Factory::bodySupport.typeId && object.components.count(Factory::bodySupport.typeId()) > 0;
}

// One placed object: its entries by type and position, its behaviours, its
// hooks. A node that cannot make a whole object is skipped with one line:
// an object placed without its orientation would turn by the zero
// quaternion, and one without a Body would stand outside the physics the
// level is built for.
void placeObject(Factory& factory, const DataNode& node, size_t number, const std::string& path) {
  // A damaged file's node name can be the whole file: only its start is quoted.
  const std::string which = "node " + std::to_string(number) + " (" + os::quoted(node.name) + ")";
  const auto& texts = node.entries<std::string>();
  const auto& vectors = node.entries<Vec3>();
  const auto& orientations = node.entries<Quaternion>();
  std::vector<std::string> missing;
  if (texts.empty()) missing.push_back("an instance name (Text)");
  if (vectors.empty()) missing.push_back("a position (first vec3)");
  if (vectors.size() < 2) missing.push_back("a scale (second vec3)");
  if (orientations.empty()) missing.push_back("an orientation (Quat)");
  if (!missing.empty()) {
    std::string list;
    for (size_t i = 0; i < missing.size(); ++i) list += (i ? ", " : "") + missing[i];
    reportLevel(path, which + " lacks " + list + "; it is not placed");
    return;
  }
  if (!factory.loadArchetype(node.name)) {
    reportLevel(path, which + " names an archetype that cannot be read; it is not placed");
    return;
  }
  const Object& archetype = *factory.archetypes.at(node.name);
  if (!hasBody(archetype)) {
    reportLevel(path, which + " makes an object without a Body; it is not placed");
    return;
  }
  Object* object = factory.cloneObject(archetype);
  object->instanceName = texts[0].value;
  // Position, scale and orientation go to the object's body as well; the
  // body then rebuilds its bounding volumes from the scale.
  object->setPosition(vectors[0].value);
  object->scale = vectors[1].value;
  object->rotation = orientations[0].value;
  if (Factory::bodySupport.place) Factory::bodySupport.place(*object);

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

bool finite(std::initializer_list<float> values) {
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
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
  // Without a table "level" (the setup script that makes it is missing)
  // there is nothing to take or to empty, and emptying it would only add
  // an error that names no file to the one that does.
  if (table.GetType() != OT_TABLE) return;
  const bind::Object load = table.GetSlot("load");
  const bind::Object unload = table.GetSlot("unload");
  if (!load.IsNull()) loadFunction = bind::Function(table, load);
  if (!unload.IsNull()) unloadFunction = bind::Function(table, unload);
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
  if (!reader.open(path)) {
    // A file of blanks places nothing and is no fault; one that cannot be
    // read is said, once however often the level loads.
    if (!reader.readError().empty())
      os::debugOutputOnce("Level file " + os::quoted(path) + ": " + reader.readError() + "; no object is placed\n");
    return;
  }
  // The tree is this call's own: hooks that unload or load levels meanwhile
  // change the objects, not the nodes still to be placed.
  size_t number = 0;
  for (const auto& node : reader.root.children) placeObject(factory, *node, ++number, path);
}

void Level::unload() {
  if (!loaded) return;
  // Marked first, so that an unload function that unloads the level itself
  // is not called a second time.
  loaded = false;
  if (!unloadFunction.IsNull()) unloadFunction.Execute();
}

std::string levelFileText(const Factory& factory, const std::string& path) {
  std::string text;
  for (const auto& [id, object] : factory.objects) {
    const auto leftOut = [&, id = id, object = object](const std::string& why) {
      reportLevel(path, "object " + std::to_string(id) + " (" + os::quoted(object->instanceName) +
                            ") is not saved: " + why);
    };
    // The body holds the live placement, and the reader places only objects
    // that have one.
    Vec3 p, s;
    Quaternion q;
    if (!Factory::bodySupport.placement || !Factory::bodySupport.placement(*object, p, s, q)) {
      leftOut("it has no Body");
      continue;
    }
    // The reader stops at a value that is not a number and loses everything
    // after it, so such an object is refused rather than written.
    if (!finite({p.x, p.y, p.z})) {
      leftOut("its position is not a finite number");
      continue;
    }
    if (!finite({s.x, s.y, s.z})) {
      leftOut("its scale is not a finite number");
      continue;
    }
    if (!finite({q.w, q.x, q.y, q.z})) {
      leftOut("its orientation is not a finite number");
      continue;
    }
    if (const char* problem = dataTextProblem(object->archetypeName, DataTextPlace::NodeName)) {
      leftOut("its archetype name cannot be written: " + std::string(problem));
      continue;
    }
    if (const char* problem = dataTextProblem(object->instanceName, DataTextPlace::TextValue)) {
      leftOut("its instance name cannot be written: " + std::string(problem));
      continue;
    }
    // The archetype gives its own behaviours again when the level is read;
    // listed here too, each would be listed twice and run twice.
    const auto archetype = factory.archetypes.find(object->archetypeName);
    std::vector<std::string> behaviorNames;
    const char* behaviorProblem = nullptr;
    std::string badBehavior;
    for (const auto& [behaviorName, behavior] : object->behaviors) {
      if (archetype != factory.archetypes.end() && archetype->second->behaviors.count(behaviorName)) continue;
      if (const char* problem = dataTextProblem(behaviorName, DataTextPlace::ListValue); problem && !behaviorProblem) {
        behaviorProblem = problem;
        badBehavior = behaviorName;
      }
      behaviorNames.push_back(behaviorName);
    }
    if (behaviorProblem) {
      leftOut("the name of its behaviour " + os::quoted(badBehavior) + " cannot be written: " + behaviorProblem);
      continue;
    }

    text += object->archetypeName + kLineEnd;
    text += std::string("{") + kLineEnd;
    text += "  Text:instance=" + object->instanceName + kLineEnd;
    text += "  vec3:position=" + floats({p.x, p.y, p.z}) + kLineEnd;
    text += "  vec3:scale=" + floats({s.x, s.y, s.z}) + kLineEnd;
    text += "  Quat:orient=" + floats({q.w, q.x, q.y, q.z}) + kLineEnd;
    if (!behaviorNames.empty()) {
      text += std::string("  behaviors|Text") + kLineEnd + "  {" + kLineEnd;
      for (const std::string& behaviorName : behaviorNames) text += "    " + behaviorName + kLineEnd;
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
