#pragma once
// Runs a command line through the shell, for tests that watch a whole
// program: its exit status (or -1 when it did not exit normally, e.g. on a
// signal) and what it wrote to standard output and, with "2>&1" in the
// command, standard error. The command may also read the program's first
// line before the rest, and act on it, through startProgram and finishProgram.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace Thornwick::testing {

struct ProgramRun {
  int status = -1;
  int signal = 0;  // the signal that ended it; 0 when it exited
  std::string out;
};

// The program's output up to and including its first line end (all of it
// when it has none) is in `out` on return; null when it could not start.
inline FILE* startProgram(const std::string& command, ProgramRun& run) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return nullptr;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    run.out.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return pipe;
}

// Reads the rest of the output and waits for the program's end.
inline void finishProgram(FILE* pipe, ProgramRun& run) {
  std::array<char, 256> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
}

inline ProgramRun runProgram(const std::string& command) {
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  finishProgram(pipe, run);
  return run;
}

}  // namespace Thornwick::testing
