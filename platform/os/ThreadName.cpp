/*
 * Fits thread names into the system's 15-byte limit and sets and reads them through pthread.
 * systemThreadName shortens a long name but keeps a trailing number whole; setThreadName hands
 * that result to the system, and threadName reads back what the system holds.
 */
#include "platform/os/ThreadName.h"

#include <pthread.h>

#include <string>

namespace Thornwick::os {

std::string systemThreadName(std::string_view name) {
  if (name.size() <= kMaxThreadNameBytes) return std::string(name);
  size_t tail = name.size();
  while (tail > 0 && name[tail - 1] >= '0' && name[tail - 1] <= '9') --tail;
  // The '#' joins the number only when digits were found after it.
  if (tail < name.size() && tail > 0 && name[tail - 1] == '#') --tail;
  std::string_view number = name.substr(tail);
  // A number that does not fit leaves nothing worth keeping: plain cut.
  if (number.empty() || number.size() >= kMaxThreadNameBytes) return std::string(name.substr(0, kMaxThreadNameBytes));
  // "Pool Worker #123": number "#123" leaves 11 bytes, "Pool Worker", giving "Pool Worker#123".
  std::string_view head = name.substr(0, kMaxThreadNameBytes - number.size());
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return std::string(head) + std::string(number);
}

void setThreadName(std::thread& thread, std::string_view name) {
  // A thread that is not joinable has no running thread to name.
  if (!thread.joinable()) return;
  pthread_setname_np(thread.native_handle(), systemThreadName(name).c_str());
}

std::string threadName(const std::thread& thread) {
  if (!thread.joinable()) return {};
  // native_handle() only reads the handle, but is not const.
  pthread_t handle = const_cast<std::thread&>(thread).native_handle();
  // 15 bytes plus the terminating NUL.
  char buffer[kMaxThreadNameBytes + 1] = {};
  if (pthread_getname_np(handle, buffer, sizeof buffer) != 0) return {};
  return buffer;
}

}  // namespace Thornwick::os
