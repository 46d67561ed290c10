#include "platform/os/ThreadName.h"

#include <pthread.h>

#include <string>

namespace Thornwick::os {
namespace {

constexpr size_t kMaxNameBytes = 15;  // the kernel's limit, without the terminating zero

}  // namespace

void setThreadName(std::thread& thread, std::string_view name) {
  if (!thread.joinable()) return;
  std::string cut(name.substr(0, kMaxNameBytes));
  pthread_setname_np(thread.native_handle(), cut.c_str());
}

std::string threadName(std::thread& thread) {
  if (!thread.joinable()) return {};
  char buffer[kMaxNameBytes + 1] = {};
  if (pthread_getname_np(thread.native_handle(), buffer, sizeof buffer) != 0) return {};
  return buffer;
}

}  // namespace Thornwick::os
