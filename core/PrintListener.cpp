/*
 * Formats one console line for each message it traces and hands it to `owner`.
 */
#include "core/PrintListener.h"

#include <sstream>

#include "core/EventHandler.h"
#include "core/RawStore.h"

namespace Thornwick {

bool PrintListener::handleMessage(const std::string& name, const RawStore& args, uint8_t, float sendTime) {
  // Returning false on every path leaves the message to the other listeners. A null query or owner
  // skips the trace.
  if (!tracing || !tracing() || name == "con_print" || !owner) return false;
  std::ostringstream line;
  line << "Message " << name << " sent [" << (args.hasData() ? "arguments provided" : "no arguments") << "] (at "
       << sendTime << ")";
  owner->printToConsole(line.str());
  return false;
}

}  // namespace Thornwick
