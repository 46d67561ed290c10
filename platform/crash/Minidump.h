#pragma once
// Our crash-dump file: plain ASCII text, one item a line, written after a
// fault by the crash-dump watcher while the crashed thread waits. The
// sections always come in this order; numbers are decimal unless they start
// with "0x" (then 16 hex digits).
//
//   OSTREL CRASH DUMP 1
//   executable <full path of the executable>
//   process <process id>
//   thread <kernel id of the thread that crashed>
//   main_thread <kernel id of the thread that ran the static initialisers>
//   signal <number> <name, e.g. SIGSEGV>
//   code <si_code>
//   address 0x<faulting address>     for a fault; for a signal that a
//                                    process sent (kill, sigqueue, tgkill,
//                                    abort) in its place:
//   sender pid <process id> uid <user id>
//   registers <n>                    then n lines "<name> 0x<value>"
//   backtrace <n>                    then n lines, innermost frame first (the
//                                    signal handler's own frames lead), each
//                                    "<module>(<symbol>+0x<offset>)[0x<address>]"
//                                    as the system's symboliser writes them
//   stack 0x<stack pointer> <bytes>  then the crashed thread's stack upward
//                                    from its stack pointer (from the first
//                                    readable page above it when the stack
//                                    has overflowed), 16 bytes a line:
//                                    "0x<address> <32 hex digits>"
//   modules <n>                      then n lines of the executable mappings
//                                    (code of the program and its shared
//                                    libraries), as /proc/self/maps gives them
//   end
//
// A dump is bounded: at most 64 frames, 16 KiB of stack (less where the
// stack ends sooner) and 512 module lines. Writing it uses only
// async-signal-safe calls and no heap: the crashed thread may hold the
// allocator's lock or have broken the heap.
#include <cstdint>

#include "platform/crash/FaultHandler.h"

namespace Thornwick::crash {

constexpr uint32_t kMaxStackBytes = 16 * 1024;
constexpr uint32_t kMaxModuleLines = 512;

// Creates (or empties) the dump file for writing; -1 when it cannot.
int createDumpFile(const char* path);
void closeDumpFile(int file);

// Writes the dump of `fault` to `file`; false when a write failed.
bool writeMinidump(int file, const Fault& fault, int64_t processId, int64_t mainThreadId);

}  // namespace Thornwick::crash
