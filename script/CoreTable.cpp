// The table "gCore": the core's message functions for scripts.
//
// Scripts cannot attach arguments, so the four "...With" forms send an empty
// store and otherwise behave as their plain twins ("sendWtih" is spelt as
// scripts have always called it). Every send is queued at priority 0; the
// delayed forms turn their flag into the flags byte 1 or 0, which only the
// handlers look at. An object argument must be a live engine "Object"; any
// other value is a script error and sends nothing.
#include "core/Core.h"
#include "core/RawStore.h"
#include "objects/Object.h"
#include "script/ScriptBindings.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {

namespace {

EventHandler& router() { return Core::instance().eventHandler; }

std::uint8_t flagsOf(bool flag) { return flag ? 1 : 0; }

void send(const std::string& name) { router().send(name, 0); }

void sendDelayed(const std::string& name, float delay, bool flag) {
  router().sendDelayed(name, delay, flagsOf(flag));
}

void sendTo(const std::string& name, Object* object) { router().sendTo(name, object->handle); }

void sendToDelayed(const std::string& name, Object* object, float delay, bool flag) {
  router().sendToDelayed(name, object->handle, delay, flagsOf(flag));
}

void sendWith(const std::string& name) { router().sendWith(name, 0, RawStore{}); }

void sendDelayedWith(const std::string& name, float delay, bool flag) {
  router().sendDelayedWith(name, flagsOf(flag), RawStore{}, delay);
}

void sendToWith(const std::string& name, Object* object) {
  router().sendToWith(name, 0, object->handle, RawStore{});
}

void sendToDelayedWith(const std::string& name, Object* object, float delay, bool flag) {
  router().sendToDelayedWith(name, flagsOf(flag), object->handle, RawStore{}, delay);
}

}  // namespace

void bindCoreTable(HSQUIRRELVM v) {
  bind::Table core(v);
  core.Func("send", &send)
      .Func("sendDelayed", &sendDelayed)
      .Func("sendTo", &sendTo)
      .Func("sendToDelayed", &sendToDelayed)
      .Func("sendWtih", &sendWith)
      .Func("sendDelayedWith", &sendDelayedWith)
      .Func("sendToWith", &sendToWith)
      .Func("sendToDelayedWith", &sendToDelayedWith);
  bind::RootTable(v).Bind("gCore", core);
}

}  // namespace Thornwick
