/*
 * Defines the start-up debug stream and opens it when "write_log" allows.
 */
#include "core/StartupLog.h"

#include "core/ConVars.h"
#include "platform/os/Files.h"

namespace Thornwick {

std::ofstream DebugLog;

void openLogFile() {
  if (write_log.getBool()) DebugLog = os::openOutput(log_file.getString());
}

}  // namespace Thornwick
