#include "platform/crash/FaultHandler.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace Thornwick::crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalLimit = 65;

std::atomic<FaultFilter> theFilter{nullptr};
std::atomic<bool> faultClaimed{false};
std::atomic<int64_t> excludedThread{0};
bool installed = false;
struct sigaction previous[kSignalLimit];
Fault theFault;

// Big enough for the handler, the filter and a backtrace under the
// sanitizers, which make every frame larger.
alignas(16) char altStack[128 * 1024];

void readRegisters(Fault& fault, void* context) {
#if defined(__x86_64__)
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  const greg_t* g = uc->uc_mcontext.gregs;
  static const struct {
    const char* name;
    int index;
  } kNames[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
  for (const auto& r : kNames) {
    fault.registers[fault.registerCount++] = {r.name, static_cast<uint64_t>(g[r.index])};
  }
  fault.instructionPointer = static_cast<uintptr_t>(g[REG_RIP]);
  fault.stackPointer = static_cast<uintptr_t>(g[REG_RSP]);
#elif defined(__aarch64__)
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  fault.registers[fault.registerCount++] = {"pc", uc->uc_mcontext.pc};
  fault.registers[fault.registerCount++] = {"sp", uc->uc_mcontext.sp};
  fault.registers[fault.registerCount++] = {"lr", uc->uc_mcontext.regs[30]};
  fault.registers[fault.registerCount++] = {"fp", uc->uc_mcontext.regs[29]};
  fault.instructionPointer = uc->uc_mcontext.pc;
  fault.stackPointer = uc->uc_mcontext.sp;
#else
  (void)fault;
  (void)context;
#endif
}

void recordAndFilter(int signal, siginfo_t* info, void* context) {
  if (faultClaimed.exchange(true)) {
    // Another thread's fault is being written; the process ends with it.
    for (;;) pause();
  }
  Fault& fault = theFault;
  fault.signal = signal;
  fault.code = info ? info->si_code : 0;
  // A sent signal's si_addr is not an address: the same bytes hold the
  // sender's process and user ids.
  fault.sent = info && isSentSignal(info->si_code);
  fault.address = info && !fault.sent ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  fault.senderProcess = fault.sent ? static_cast<int64_t>(info->si_pid) : 0;
  fault.senderUser = fault.sent ? static_cast<int64_t>(info->si_uid) : 0;
  fault.threadId = static_cast<int64_t>(syscall(SYS_gettid));
  if (context) readRegisters(fault, context);
  // backtrace() loaded its unwinder when the handler was installed, so here
  // it only walks the stack (through the signal frame).
  fault.frameCount = static_cast<uint32_t>(backtrace(fault.frames, static_cast<int>(kMaxFrames)));
  if (FaultFilter filter = theFilter.load()) filter(&fault);
}

// Goes on searching: the handler that was there before ours takes over. A
// fault of an instruction happens again when this handler returns; a signal
// that was sent (abort, kill) has to be sent again.
void passOn(int signal, siginfo_t* info) {
  sigaction(signal, &previous[signal], nullptr);
  if (!info || info->si_code <= 0) raise(signal);
}

void onFault(int signal, siginfo_t* info, void* context) {
  int savedErrno = errno;
  bool excluded = excludedThread.load() == static_cast<int64_t>(syscall(SYS_gettid));
  if (!excluded) recordAndFilter(signal, info, context);
  passOn(signal, info);
  errno = savedErrno;
}

}  // namespace

bool installFaultFilter(FaultFilter filter) {
  theFilter.store(filter);
  if (installed) return true;

  // Load the unwinder now: its first use allocates, which a signal handler
  // must not.
  void* warm[1];
  backtrace(warm, 1);

  stack_t stack = {};
  stack.ss_sp = altStack;
  stack.ss_size = sizeof altStack;
  if (sigaltstack(&stack, nullptr) != 0) return false;

  struct sigaction action = {};
  action.sa_sigaction = &onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) {
    if (sigaction(signal, &action, &previous[signal]) != 0) return false;
  }
  installed = true;
  return true;
}

void removeFaultFilter() {
  if (!installed) return;
  for (int signal : kSignals) sigaction(signal, &previous[signal], nullptr);
  theFilter.store(nullptr);
  installed = false;
}

void excludeCallingThread() {
  excludedThread.store(static_cast<int64_t>(syscall(SYS_gettid)));
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal : kSignals) sigaddset(&handled, signal);
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
}

bool isSentSignal(int code) { return code == SI_USER || code == SI_QUEUE || code == SI_TKILL; }

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

}  // namespace Thornwick::crash
