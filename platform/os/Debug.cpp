/*
 * Writes debug text to standard error, flushing each time; the once-only form records every text
 * it lets through in a set guarded by a mutex.
 */
#include "platform/os/Debug.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace Thornwick::os {

void debugOutput(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void debugOutputOnce(std::string_view text) {
  static std::mutex lock;
  static std::set<std::string, std::less<>> said;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (said.find(text) != said.end()) return;
    said.emplace(text);
  }
  // The write happens after the lock is released, so a slow write never blocks other callers.
  debugOutput(text);
}

}  // namespace Thornwick::os
