#pragma once
// Crash dumps. When the process meets a fault nothing handles (an access
// violation, an exception that leaves main), a dump of it is written into the
// working directory, named after the executable and the UTC time:
// "<name>__<year>_<month>_<day>__<hour>_<minute>_<second>.dmp", numbers
// without leading zeros (quarrymoor__2013_1_2__3_4_5.dmp). The file's
// contents are described in platform/crash/Minidump.h.
//
// The work is split in two. unhandledExceptionFilter runs on the crashing
// thread, inside the signal handler: it only hands the fault to the watcher,
// wakes it and waits. The watcher's thread, asleep on a semaphore since the
// static initialisers made it, says so on the screen, writes the dump from
// its own clean stack and lets the filter go on, after which the system ends
// the process. At a normal exit the watcher is woken and told to end, and
// joined: it shows nothing and writes nothing.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/crash/FaultHandler.h"
#include "platform/crash/ProcessInfo.h"
#include "platform/crash/Semaphore.h"

namespace Thornwick {

constexpr const char* kCrashBoxText = "The application terminated in an undefined manner. A MiniDump will be written.";
constexpr const char* kDumpFailedText = "Unable to write minidump information to disk.";

class CrashDumpWatcher {
public:
  // Names the dump after this executable and the time now, records the
  // process and the calling (main) thread, and starts the sleeping thread.
  CrashDumpWatcher();
  // The stop at exit: wakes the thread with the exit request and joins it.
  ~CrashDumpWatcher();
  CrashDumpWatcher(const CrashDumpWatcher&) = delete;
  CrashDumpWatcher& operator=(const CrashDumpWatcher&) = delete;

  // "<base>__<y>_<mo>_<d>__<h>_<mi>_<s>.dmp" for the time `at`.
  static std::string makeDumpFileName(const std::string& baseName, const crash::UtcTime& at);
  // The same for the time now.
  static std::string makeDumpFileName(const std::string& baseName);
  // The part of an executable's path after the last '/' or '\\', cut at its
  // first '.'.
  static std::string dumpBaseName(const std::string& executablePath);

  // Hands `fault` to the watcher and waits until it has written the dump.
  void reportCrash(const crash::Fault* fault);

  std::string dumpFileName;
  int64_t processId = 0;
  int64_t threadId = 0;  // the main thread
  int exitCode = 0;      // the thread's result once it has ended

private:
  int threadProc();

  std::atomic<const crash::Fault*> fault_{nullptr};
  std::atomic<bool> crashed_{false};
  std::atomic<bool> exitRequested_{false};
  crash::Semaphore ready_;
  crash::Semaphore wake_;
  crash::Semaphore finished_;
  std::thread thread_;
};

// The filter that the fault handler calls on the crashing thread: hands the
// fault to the program's watcher (when there is one yet) and returns
// crash::kContinueSearch, so that the system ends the process.
int unhandledExceptionFilter(const crash::Fault* fault);

}  // namespace Thornwick
