#include "platform/process/Shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace Thornwick::process {

int runShellCommand(const std::string& command) {
  // Output the game wrote before must come out before the command's own.
  std::fflush(nullptr);
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace Thornwick::process
