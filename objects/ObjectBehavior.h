#pragma once
// What an object knows of a behaviour script. The behaviours themselves (the
// script files, their handler tables, the calls into the script machine)
// live in the script library, which sits above this one and binds Object to
// scripts; so objects reach them only through this interface, and the script
// library's Behavior implements it. The Factory owns every behaviour and
// shares one among all objects that list it; objects never delete them.
//
// A behaviour has two tables filled when its script loads: message name to
// function (messageHandlers) and function name to function
// (functionHandlers). Hooks and Object::scriptCall look functions up by
// function name, message dispatch by message name.
//
// A call runs the script function with the behaviour's table as `this`, the
// object (as an "Object" instance) first and the argument, if any, after it.
// Script errors go to the script machine's error handler and are not
// reported back; a C++ exception thrown by engine code the script called
// comes out of the call. A store argument reaches the script as a copy the
// script machine owns, so a script that keeps it keeps valid data. A call
// of a name the behaviour has no function for does nothing.
#include <string>
#include <vector>

namespace Thornwick {

class Object;
class RawStore;

// The argument after the object: nothing, a text (the component type name
// of "addComponent" and "removeComponent") or a store.
struct BehaviorArgument {
  const std::string* text = nullptr;
  const RawStore* store = nullptr;
};

class IBehavior {
 public:
  virtual ~IBehavior() = default;

  // The script name, the key of Object::behaviors.
  virtual const std::string& getName() const = 0;
  // The keys of messageHandlers, in name order.
  virtual std::vector<std::string> messageNames() const = 0;
  virtual bool hasFunction(const std::string& functionName) const = 0;

  // The messageHandlers function of `message`, with the object and the store.
  virtual void callMessage(const std::string& message, Object& object, const RawStore& args) = 0;
  // The functionHandlers function of `functionName`.
  virtual void callFunction(const std::string& functionName, Object& object, BehaviorArgument argument) = 0;
};

}  // namespace Thornwick
