// A small program that crashes on purpose, for the crash-dump tests. It links
// the core, so the static initialisers install the fault filter and start the
// watcher exactly as in the game. Its one argument says how it ends:
//   exit     returns 0 from main
//   segv     writes to the address 0x10 on the main thread
//   thread   writes to the address 0x10 on a second thread
//   throw    throws an exception that nothing catches
//   nodir    removes its working directory, then writes to 0x10
//   overflow recurses until the main thread's stack runs out
//   worker-overflow  the same on a worker of the core's pool, while the main
//            thread waits
//   thread-overflow  the same on a thread started by os::startThread
//   abort    calls abort()
//   wait     writes "ready <process id>" on its own line and waits for a
//            signal from outside
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/Core.h"
#include "platform/os/Thread.h"

// Not inlined and not local to this file, so that the dump's backtrace can
// name it.
__attribute__((noinline)) void writeToLowAddress() {
  // Through a volatile address, so that the compiler keeps the store and the
  // null-pointer check has nothing to say.
  volatile uintptr_t where = 0x10;
  *reinterpret_cast<volatile int*>(where) = 42;
}

// Each call keeps a buffer the compiler cannot drop, and the call is not in a
// tail position, so every level takes stack until none is left.
__attribute__((noinline)) int recurseForever(int depth) {
  volatile char buffer[512];
  buffer[depth % sizeof buffer] = static_cast<char>(depth);
  return recurseForever(depth + 1) + buffer[0];
}

namespace {

class OverflowTask : public Thornwick::Task {
public:
  void run() override { recurseForever(0); }
};

[[noreturn]] void waitForTheEnd() {
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  // Keep the core: the program is an engine program like the game.
  if (!Thornwick::gEngine) return 3;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit") return 0;
  if (mode == "segv") writeToLowAddress();
  if (mode == "thread") {
    std::thread crasher(writeToLowAddress);
    crasher.join();
  }
  if (mode == "throw") throw std::runtime_error("nobody catches this");
  if (mode == "overflow") return recurseForever(0);
  if (mode == "worker-overflow") {
    Thornwick::SharedPtr<Thornwick::Task> task;
    task.reset(new OverflowTask);
    if (!Thornwick::gEngine->taskManager.queueTask(std::move(task))) return 6;
    Thornwick::gEngine->taskManager.dispatchTasks();
    waitForTheEnd();
  }
  if (mode == "thread-overflow") {
    std::thread overflowing = Thornwick::os::startThread([] { recurseForever(0); });
    overflowing.join();
  }
  if (mode == "abort") std::abort();
  if (mode == "wait") {
    std::printf("ready %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    waitForTheEnd();
  }
  if (mode == "nodir") {
    char here[1024];
    if (!getcwd(here, sizeof here)) return 4;
    std::string gone = std::string(here) + "/gone";
    if (mkdir(gone.c_str(), 0755) != 0 || chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) return 5;
    writeToLowAddress();
  }
  std::fprintf(stderr, "unknown mode '%s'\n", mode.c_str());
  return 2;
}
