#pragma once
// IListener: the base of everything that receives named messages, console
// lines or requests. A listener is unregistered (no owner, handle 0) until
// its first EventHandler::registerListener, and registered once in its life:
// after unregistration it keeps its old handle, which no longer validates.
//
// A copy of a listener is a new, unregistered listener: copying takes over
// the derived object's state, never another object's registration.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ListenerHandle.h"

namespace Thornwick {

class EventHandler;
class RawStore;

class IListener {
public:
  IListener() = default;
  IListener(const IListener&) {}
  IListener& operator=(const IListener&) { return *this; }
  // Unregisters from its router when it is still registered.
  virtual ~IListener();

  // A message for this listener; true consumes it.
  virtual bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) = 0;
  // A console line split into words, the command word first; true takes it.
  virtual bool handleCommand(const std::string& command, const std::vector<std::string>& words);
  // A synchronous request; true answers it.
  virtual bool handleRequest(const std::string& name, const RawStore& args);

  EventHandler* owner = nullptr;
  ListenerHandle handle = 0;
};

}  // namespace Thornwick
