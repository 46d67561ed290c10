#pragma once
// What the crash handling needs to know of the process and the clock, and
// the box it shows.
#include <cstdint>
#include <string>
#include <string_view>

namespace Thornwick::crash {

struct UtcTime {
  int year, month, day, hour, minute, second;  // month and day from 1
};

// The current time, UTC.
UtcTime utcNow();

// The full path of the running executable; empty when it cannot be read.
std::string executablePath();

int64_t currentProcessId();
// The kernel's id of the calling thread.
int64_t currentThreadId();

// Writes `text` and a line end to standard error with no buffering and no
// allocation, then, where a person can see it (see os::modalBoxAllowed),
// shows it in an error box captioned "Error" and waits until it is closed.
void reportCrashBox(std::string_view text);

}  // namespace Thornwick::crash
