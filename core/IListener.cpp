/*
 * Default listener behaviour: it unregisters on destruction and declines every command and
 * request.
 */
#include "core/IListener.h"

#include "core/EventHandler.h"

namespace Thornwick {

IListener::~IListener() {
  // A null owner means the listener was never registered.
  if (owner) owner->unregisterListener(*this);
}

bool IListener::handleCommand(const std::string&, const std::vector<std::string>&) { return false; }

bool IListener::handleRequest(const std::string&, const RawStore&) { return false; }

}  // namespace Thornwick
