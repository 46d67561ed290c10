#pragma once
// Thread names for debuggers and tools (gdb, top -H, /proc/<pid>/task/*/comm).
// The system keeps at most 15 bytes of a name, so a longer one is cut there;
// a thread that cannot be named keeps the name it had.
#include <string>
#include <string_view>
#include <thread>

namespace Thornwick::os {

void setThreadName(std::thread& thread, std::string_view name);

// The name the system holds for `thread`; empty when it cannot be read.
std::string threadName(std::thread& thread);

}  // namespace Thornwick::os
