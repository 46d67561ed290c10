#pragma once
// Runs a command line through the shell, for tests that watch a whole
// program: its exit status (or -1 when it did not exit normally, e.g. on a
// signal) and what it wrote to standard output and, with "2>&1" in the
// command, standard error.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace Thornwick::testing {

struct ProgramRun {
  int status = -1;
  std::string out;
};

inline ProgramRun runProgram(const std::string& command) {
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 256> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

}  // namespace Thornwick::testing
