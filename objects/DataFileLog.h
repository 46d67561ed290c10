#pragma once
// Where the data-file reader and writer say what went wrong: one line each
// on the debugger output.
#include <string>

namespace Thornwick {

void dataFileMessage(const std::string& line);

}  // namespace Thornwick
