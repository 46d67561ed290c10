#pragma once
// Level: one entry of the level list ("./assets/levels/_levels"), owned by
// the Factory. A level is a level file that places objects made from
// archetypes, and a level script whose functions `level.load` and
// `level.unload` run when the level is loaded and unloaded.
//
// What it keeps true:
// - `path` is "./assets/levels/" + name; the level file has no extension
//   and its script is the path followed by ".nut".
// - The script is compiled and run once, when the record is made (the
//   level list is read, or the level is saved); loading and unloading only
//   call the two functions it left in the root table "level", whose
//   entries are then cleared so that the next level script starts empty.
//   Each function keeps the "level" table as `this`.
// - `loaded` is set by load and cleared by unloading; a level that is
//   loaded again without being unloaded places its objects a second time.
//
// Level file: one top-level node per object, named after its archetype.
// Entries are taken by type and position, whatever their names: the first
// Text is the instance name, the first vec3 the position, the second vec3
// the scale, the first Quat the orientation (w, x, y, z); the node's first
// Text list, when it is named "behaviors", names behaviours added to the
// object. A node that lacks one of the four entries, whose archetype cannot
// be read, or whose archetype has no Body is not placed, and one line on
// the debugger output names the file, the node's number and its name.
#include <memory>
#include <string>

#include "squirrel/bind/Function.h"
#include "squirrel/bind/Script.h"

namespace Thornwick {

class Factory;
class Object;

struct Level {
  Level(std::string name, std::string path) : name(std::move(name)), path(std::move(path)) {}

  std::string name;
  std::string path;
  std::unique_ptr<bind::Script> script;  // null when it did not compile
  bind::Function loadFunction;            // level.load, null when none
  bind::Function unloadFunction;          // level.unload, null when none
  bool loaded = false;

  // Compiles and runs the level script, takes level.load and level.unload,
  // then runs "level.clear();". Nothing is compiled without a script
  // machine.
  void loadScript();
  // Places the objects, clears Core::gamePaused, sets Core::levelLoaded,
  // calls level.load and marks the level loaded.
  void load(Factory& factory);
  // Reads the level file and makes its objects, each complete with its
  // "create" and "attach" hooks before the next node is read. A missing
  // file places nothing.
  void loadObjects(Factory& factory);
  // When loaded: marks it not loaded, then calls level.unload.
  void unload();
};

// Writes the level file of the live objects, in ascending id order, as the
// loader reads it back: placement from the object's Body, and the
// behaviours the object has beyond its archetype's (the archetype gives its
// own again). Floats are written as the stream writes them (six significant
// digits). Nothing is written that the reader would refuse or read back
// otherwise: an object without a Body, with a placement that is not finite,
// or with a name that has no form in a level file is left out, with one
// line naming it (`path` stands for the file in those lines).
std::string levelFileText(const Factory& factory, const std::string& path);

// The level script of a saved level: the template's lines (each ended by a
// line feed, a 0xFF byte or the end of the template), each followed by a
// line end. Lines end in CR LF.
std::string levelScriptFromTemplate(const std::string& templateText);

}  // namespace Thornwick
