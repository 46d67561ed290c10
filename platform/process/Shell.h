#pragma once
// Running a command line through the system's shell, as the scripts'
// `system()` does: the caller gets the command's exit status, as on the
// platform the game was made for (not the raw wait status of POSIX).
#include <string>

namespace Thornwick::process {

// The command's exit status; -1 when no shell could be started, 128 + n when
// the command was ended by signal n.
int runShellCommand(const std::string& command);

}  // namespace Thornwick::process
