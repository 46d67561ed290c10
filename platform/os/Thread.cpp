#include "platform/os/Thread.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <utility>

namespace Thornwick::os {
namespace {

// Room for the crash handler, its backtrace and the hand-over to the
// crash-dump watcher, with the larger frames of a sanitizer build.
constexpr std::size_t kSignalStackBytes = 128 * 1024;

std::size_t signalStackSize() {
  // Some processors need more than the fixed size for their register state.
  long least = sysconf(_SC_MINSIGSTKSZ);
  return kSignalStackBytes + (least > 0 ? static_cast<std::size_t>(least) : 0);
}

// The calling thread's alternate signal stack while the object lives: mapped
// with an inaccessible page below it, so that a handler that overruns it
// faults instead of writing over whatever lies beneath.
class SignalStack {
public:
  SignalStack() {
    long page = sysconf(_SC_PAGESIZE);
    page_ = page > 0 ? static_cast<std::size_t>(page) : 4096;
    size_ = (signalStackSize() + page_ - 1) / page_ * page_;
    void* mapping = mmap(nullptr, size_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    if (mprotect(mapping, page_, PROT_NONE) != 0) {
      munmap(mapping, size_ + page_);
      return;
    }
    stack_t stack = {};
    stack.ss_sp = static_cast<char*>(mapping) + page_;
    stack.ss_size = size_;
    if (sigaltstack(&stack, &previous_) != 0) {
      munmap(mapping, size_ + page_);
      return;
    }
    mapping_ = mapping;
  }

  ~SignalStack() {
    if (!mapping_) return;
    // The previous stack back in place before this one goes: a signal
    // between the two then finds a stack that still exists.
    if (previous_.ss_flags & SS_DISABLE) {
      stack_t off = {};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    } else {
      sigaltstack(&previous_, nullptr);
    }
    munmap(mapping_, size_ + page_);
  }

  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

private:
  void* mapping_ = nullptr;
  std::size_t size_ = 0;
  std::size_t page_ = 0;
  stack_t previous_ = {};
};

}  // namespace

std::thread startThread(std::function<void()> body) {
  return std::thread([body = std::move(body)] {
    SignalStack stack;
    body();
  });
}

}  // namespace Thornwick::os
