#include "platform/crash/ProcessInfo.h"

#include <SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

#include "platform/os/Process.h"

namespace Thornwick::crash {

UtcTime utcNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::string executablePath() {
  char buffer[1024];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

int64_t currentProcessId() { return static_cast<int64_t>(getpid()); }

int64_t currentThreadId() { return static_cast<int64_t>(syscall(SYS_gettid)); }

void reportCrashBox(std::string_view text) {
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
  if (!os::modalBoxAllowed()) return;
  // Only where someone is at the screen; the box may allocate, which after a
  // crash is a risk worth taking for the one thing the user sees.
  std::string textZ(text);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", textZ.c_str(), nullptr);
}

}  // namespace Thornwick::crash
