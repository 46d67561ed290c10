#pragma once
// Thread names for debuggers and tools (gdb, top -H, /proc/<pid>/task/*/comm).
// The system keeps at most 15 bytes of a name. A longer name is cut there,
// except that a number it ends in (with a '#' before it, when there is one)
// is kept whole and the text before it is cut instead, so that threads told
// apart by their number stay apart: "Pool Worker #123" is held as
// "Pool Worker#123". A thread that cannot be named keeps the name it had.
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace Thornwick::os {

constexpr std::size_t kMaxThreadNameBytes = 15;

void setThreadName(std::thread& thread, std::string_view name);

// The name setThreadName gives the system for `name`.
std::string systemThreadName(std::string_view name);

// The name the system holds for `thread`; empty when it cannot be read.
std::string threadName(const std::thread& thread);

}  // namespace Thornwick::os
