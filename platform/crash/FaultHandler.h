#pragma once
// The process's last line of defence: a handler for the signals that mean the
// program has failed (SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, which is
// where an exception that nothing catches ends), in place of the platform's
// unhandled-exception filter.
//
// The handler runs on the crashing thread, on that thread's alternate signal
// stack, so that a stack overflow still reaches it: the installing thread
// (the main thread) gets one here, every other thread of the engine from
// os::startThread (platform/os/Thread.h). It fills one static Fault record
// (signal, code, faulting address or, for a signal that was sent, its sender,
// registers, backtrace) and calls the filter. Whatever the
// filter returns, the search goes on: the disposition installed before ours
// (the system's default, or a sanitizer's reporter) is put back and gets the
// signal, which normally ends the process.
//
// Only the first fault is handled; a second thread that faults meanwhile
// waits in the handler until the process ends (unless it is the excluded
// thread, below). Everything the handler does
// is async-signal-safe; the filter must keep to that too.
#include <cstdint>

namespace Thornwick::crash {

constexpr uint32_t kMaxRegisters = 24;
constexpr uint32_t kMaxFrames = 64;

struct Register {
  const char* name;
  uint64_t value;
};

struct Fault {
  int signal = 0;
  int code = 0;               // si_code: why the system raised it
  uintptr_t address = 0;      // the faulting address (si_addr); 0 for a sent signal
  bool sent = false;          // sent by a process (kill, sigqueue, tgkill, abort), not a fault
  int64_t senderProcess = 0;  // when sent: the sender's process id and user id
  int64_t senderUser = 0;
  int64_t threadId = 0;       // the kernel's id of the crashing thread
  uintptr_t stackPointer = 0;
  uintptr_t instructionPointer = 0;
  uint32_t registerCount = 0;  // 0 on processors the handler does not know
  Register registers[kMaxRegisters] = {};
  uint32_t frameCount = 0;
  void* frames[kMaxFrames] = {};  // the crashing thread's return addresses, innermost first
};

// Called on the crashing thread with the fault; returns kContinueSearch.
using FaultFilter = int (*)(const Fault* fault);
constexpr int kContinueSearch = 0;

// Installs the handler (once; a later call only replaces the filter). False
// when the system refused.
bool installFaultFilter(FaultFilter filter);

// Puts back the handlers that were there before installFaultFilter: for
// programs that bring their own crash reporting, such as the fuzz targets
// (libFuzzer saves the input that crashed only when its own handlers run).
void removeFaultFilter();

// A fault on the calling thread skips the filter and goes straight on to the
// earlier handler, even while another fault is being handled: for the thread
// that writes the dump, which must not wait on itself. The thread also blocks
// the handled signals, so that one sent to the process is taken by a thread
// that can report it (a fault of its own still ends the process).
void excludeCallingThread();

// Whether an si_code says the signal was sent by a process (SI_USER,
// SI_QUEUE, SI_TKILL) rather than raised by a fault.
bool isSentSignal(int code);

// "SIGSEGV" for 11 and so on; "signal" for one the handler does not take.
const char* signalName(int signal);

}  // namespace Thornwick::crash
