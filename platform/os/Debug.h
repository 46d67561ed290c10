#pragma once
// The debugger output of the engine (script prints, error traces) goes to the
// process's standard error, byte for byte: nothing is added, nothing dropped,
// no line end appended.
#include <string_view>

namespace Thornwick::os {

void debugOutput(std::string_view text);

// As debugOutput, unless the very same text was written this way before in
// this process: a damaged file that many objects use is reported once, not
// once per object or per level load.
void debugOutputOnce(std::string_view text);

}  // namespace Thornwick::os
