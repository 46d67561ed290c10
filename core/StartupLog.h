#pragma once
// The start-up debug log. It is opened, or not, first thing in the program's
// entry, before any console line has run, so only the compiled-in defaults
// of "write_log" and "log_file" decide it. Nothing writes to it.
#include <fstream>

namespace Thornwick {

// Constructed closed during static initialisation; closed at exit.
extern std::ofstream DebugLog;

// When "write_log" reads true, opens (and empties) the file named by the
// whole text of "log_file". A failed open leaves the stream failed, silently.
void openLogFile();

}  // namespace Thornwick
