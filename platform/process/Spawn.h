#pragma once
// Starting a program without waiting for it. The program and its arguments
// go to the system as an argument vector: no shell sees them, so a file name
// with blanks, quotes or ';' stays one argument and runs nothing.
#include <string>
#include <vector>

namespace Thornwick::process {

// Starts `program` (a path, not looked up on PATH; a relative one is taken
// from `directory`) with `arguments` in the
// folder `directory` (the current one when empty). The child's exit is
// collected in the background. False when it could not be started.
bool startProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory = {});

// The folder that holds the running program's file, without a trailing
// '/'; empty when the system does not tell.
std::string runningProgramFolder();

}  // namespace Thornwick::process
