#pragma once
// Behavior: one behaviour script and the functions it gives objects.
//
// Loading compiles and runs "./assets/script/<name>.nut" once, then takes from
// the root table's `on` one value per entry of Core::scriptEvents (only the
// names registered by then) and empties `on` with "on.clear();". Every
// behaviour script writes into the same root `on`, so each takes its own
// functions right after its own run. A handle keeps its function and the `on`
// table it came from alive; that table is `this` when the function is called.
//
// A file that is missing or does not compile leaves a behaviour with no script
// and no handlers, which objects can still list; `on` is not touched then.
#include <map>
#include <memory>
#include <string>

#include "squirrel/bind/Function.h"
#include "squirrel/bind/Script.h"

namespace Thornwick {

class Behavior {
public:
  // One handle is shared by both maps: it is released once, when the last
  // holder lets go.
  using Handle = std::shared_ptr<bind::Function>;

  explicit Behavior(const std::string& name);
  ~Behavior();
  Behavior(const Behavior&) = delete;
  Behavior& operator=(const Behavior&) = delete;

  void load();
  // Lets go of every handle and the script, then loads the file again: the
  // functions the new file no longer defines are gone.
  void reload();
  std::string getName() const { return name; }

  std::string path;                        // "./assets/script/" + name + ".nut"
  std::unique_ptr<bind::Script> script;    // none when the file did not compile
  std::string name;
  std::map<std::string, Handle> messageHandlers;   // by message (event) name
  std::map<std::string, Handle> functionHandlers;  // by handler function name

private:
  void release();
};

}  // namespace Thornwick
