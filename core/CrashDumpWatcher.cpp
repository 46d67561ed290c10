#include "core/CrashDumpWatcher.h"

#include "platform/crash/Minidump.h"
#include "platform/os/Thread.h"

namespace Thornwick {
namespace {

// The program's watcher, for the filter; null before it is built and after
// it has stopped.
std::atomic<CrashDumpWatcher*> theWatcher{nullptr};

}  // namespace

std::string CrashDumpWatcher::makeDumpFileName(const std::string& baseName, const crash::UtcTime& at) {
  return baseName + "__" + std::to_string(at.year) + "_" + std::to_string(at.month) + "_" + std::to_string(at.day) +
         "__" + std::to_string(at.hour) + "_" + std::to_string(at.minute) + "_" + std::to_string(at.second) + ".dmp";
}

std::string CrashDumpWatcher::makeDumpFileName(const std::string& baseName) {
  return makeDumpFileName(baseName, crash::utcNow());
}

std::string CrashDumpWatcher::dumpBaseName(const std::string& executablePath) {
  size_t slash = executablePath.find_last_of("/\\");
  std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  return name.substr(0, name.find('.'));
}

CrashDumpWatcher::CrashDumpWatcher()
    : dumpFileName(makeDumpFileName(dumpBaseName(crash::executablePath()))),
      processId(crash::currentProcessId()),
      threadId(crash::currentThreadId()) {
  thread_ = os::startThread([this] {
    // A fault while writing the dump must end the process, not wait for
    // this very thread to finish.
    crash::excludeCallingThread();
    ready_.post();
    exitCode = threadProc();
    finished_.post();
  });
  // Until the thread has excluded itself, a signal sent to the process could
  // land on it and go unreported.
  ready_.wait();
  theWatcher.store(this);
}

CrashDumpWatcher::~CrashDumpWatcher() {
  theWatcher.store(nullptr);
  exitRequested_.store(true);
  wake_.post();
  if (thread_.joinable()) thread_.join();
}

void CrashDumpWatcher::reportCrash(const crash::Fault* fault) {
  // Written before the watcher wakes, read only after: the semaphore orders
  // them.
  fault_.store(fault);
  crashed_.store(true);
  wake_.post();
  finished_.wait();
}

int CrashDumpWatcher::threadProc() {
  wake_.wait();
  if (exitRequested_.load() && !crashed_.load()) return 0;

  crash::reportCrashBox(kCrashBoxText);
  int file = crash::createDumpFile(dumpFileName.c_str());
  const crash::Fault* fault = fault_.load();
  if (file < 0 || !fault) {
    crash::closeDumpFile(file);
    crash::reportCrashBox(kDumpFailedText);
    return -1;
  }
  crash::writeMinidump(file, *fault, processId, threadId);
  crash::closeDumpFile(file);
  return 0;
}

int unhandledExceptionFilter(const crash::Fault* fault) {
  if (CrashDumpWatcher* watcher = theWatcher.load()) watcher->reportCrash(fault);
  return crash::kContinueSearch;
}

}  // namespace Thornwick
