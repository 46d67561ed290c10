#include "platform/crash/Minidump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace Thornwick::crash {
namespace {

// A fixed line buffer with the few formatters the dump needs; no heap, no
// stdio, no locale.
class Line {
public:
  explicit Line(int file) : file_(file) {}
  Line& text(const char* s) {
    while (*s && size_ < sizeof buffer_) buffer_[size_++] = *s++;
    return *this;
  }
  Line& text(const char* s, size_t n) {
    for (size_t i = 0; i < n && size_ < sizeof buffer_; ++i) buffer_[size_++] = s[i];
    return *this;
  }
  Line& number(int64_t value) {
    char digits[24];
    int n = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) text("-");
    while (n) text(&digits[--n], 1);
    return *this;
  }
  Line& hex(uint64_t value) {
    static const char kDigits[] = "0123456789abcdef";
    text("0x");
    for (int shift = 60; shift >= 0; shift -= 4) text(&kDigits[(value >> shift) & 0xF], 1);
    return *this;
  }
  Line& bytes(const unsigned char* data, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
      text(&kDigits[data[i] >> 4], 1);
      text(&kDigits[data[i] & 0xF], 1);
    }
    return *this;
  }
  // Writes the line with its line end; false when the write failed.
  bool end() {
    text("\n");
    bool ok = writeAll(file_, buffer_, size_);
    size_ = 0;
    return ok;
  }

  static bool writeAll(int file, const char* data, size_t n) {
    while (n) {
      ssize_t written = write(file, data, n);
      if (written <= 0) return false;
      data += written;
      n -= static_cast<size_t>(written);
    }
    return true;
  }

private:
  int file_;
  char buffer_[640];
  size_t size_ = 0;
};

// The crashed thread's stack, read through the kernel so that memory that
// is not there gives a short read instead of a second fault. The stack
// pointer of an overflowed stack lies in its guard page, so unreadable
// pages at the start are skipped (a few of them) to the stack itself.
unsigned char stackCopy[kMaxStackBytes];
constexpr uintptr_t kPage = 4096;
constexpr int kMaxSkippedPages = 16;

bool readOwnMemory(unsigned char* to, uintptr_t from, size_t n, size_t& got) {
  iovec local{to, n};
  iovec remote{reinterpret_cast<void*>(from), n};
  ssize_t r = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  got = r > 0 ? static_cast<size_t>(r) : 0;
  return r > 0;
}

// Copies up to kMaxStackBytes from the first readable address at or above
// `from`; returns the byte count and sets `start`.
size_t copyStack(uintptr_t from, uintptr_t& start) {
  start = from;
  if (!from) return 0;
  size_t got = 0;
  for (int skipped = 0; skipped <= kMaxSkippedPages; ++skipped) {
    size_t first = kPage - (start & (kPage - 1));
    if (readOwnMemory(stackCopy, start, first, got)) break;
    start = (start & ~(kPage - 1)) + kPage;
  }
  size_t total = got;
  // Page by page after the first: a read stops at the first page that is not
  // mapped.
  while (total > 0 && total < kMaxStackBytes) {
    size_t n = kMaxStackBytes - total < kPage ? kMaxStackBytes - total : kPage;
    if (!readOwnMemory(stackCopy + total, start + total, n, got)) break;
    total += got;
    if (got < n) break;
  }
  return total;
}

// A mapping line of /proc/self/maps is code when its permissions ("r-xp")
// have an x.
bool isExecutableMapping(const char* line, size_t n) {
  const char* space = static_cast<const char*>(memchr(line, ' ', n));
  if (!space || static_cast<size_t>(space - line) + 4 >= n) return false;
  return space[3] == 'x';
}

char mapsChunk[4096];
char mapsLine[512];
char moduleLines[kMaxModuleLines][sizeof mapsLine];
size_t moduleLengths[kMaxModuleLines];

uint32_t readModules() {
  int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return 0;
  uint32_t count = 0;
  size_t length = 0;
  ssize_t n;
  while ((n = read(maps, mapsChunk, sizeof mapsChunk)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      char c = mapsChunk[i];
      if (c != '\n') {
        if (length < sizeof mapsLine) mapsLine[length++] = c;
        // A longer line is cut; its address range and permissions lead it.
        continue;
      }
      if (count < kMaxModuleLines && isExecutableMapping(mapsLine, length)) {
        memcpy(moduleLines[count], mapsLine, length);
        moduleLengths[count++] = length;
      }
      length = 0;
    }
  }
  close(maps);
  return count;
}

char exePath[1024];

}  // namespace

int createDumpFile(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void closeDumpFile(int file) {
  if (file >= 0) close(file);
}

bool writeMinidump(int file, const Fault& fault, int64_t processId, int64_t mainThreadId) {
  bool ok = true;
  Line line(file);
  ok &= line.text("OSTREL CRASH DUMP 1").end();
  ssize_t pathLength = readlink("/proc/self/exe", exePath, sizeof exePath);
  ok &= line.text("executable ").text(exePath, pathLength > 0 ? static_cast<size_t>(pathLength) : 0).end();
  ok &= line.text("process ").number(processId).end();
  ok &= line.text("thread ").number(fault.threadId).end();
  ok &= line.text("main_thread ").number(mainThreadId).end();
  ok &= line.text("signal ").number(fault.signal).text(" ").text(signalName(fault.signal)).end();
  ok &= line.text("code ").number(fault.code).end();
  if (fault.sent) {
    ok &= line.text("sender pid ").number(fault.senderProcess).text(" uid ").number(fault.senderUser).end();
  } else {
    ok &= line.text("address ").hex(fault.address).end();
  }

  uint32_t registers = fault.registerCount < kMaxRegisters ? fault.registerCount : kMaxRegisters;
  ok &= line.text("registers ").number(registers).end();
  for (uint32_t i = 0; i < registers; ++i) {
    ok &= line.text(fault.registers[i].name).text(" ").hex(fault.registers[i].value).end();
  }

  uint32_t frames = fault.frameCount < kMaxFrames ? fault.frameCount : kMaxFrames;
  ok &= line.text("backtrace ").number(frames).end();
  // Writes one line per frame straight to the file, without allocating.
  if (frames) backtrace_symbols_fd(const_cast<void* const*>(fault.frames), static_cast<int>(frames), file);

  uintptr_t stackStart = 0;
  size_t stackBytes = copyStack(fault.stackPointer, stackStart);
  ok &= line.text("stack ").hex(fault.stackPointer).text(" ").number(static_cast<int64_t>(stackBytes)).end();
  for (size_t offset = 0; offset < stackBytes; offset += 16) {
    size_t n = stackBytes - offset < 16 ? stackBytes - offset : 16;
    ok &= line.hex(stackStart + offset).text(" ").bytes(stackCopy + offset, n).end();
  }

  uint32_t modules = readModules();
  ok &= line.text("modules ").number(modules).end();
  for (uint32_t i = 0; i < modules; ++i) ok &= line.text(moduleLines[i], moduleLengths[i]).end();

  ok &= line.text("end").end();
  return ok;
}

}  // namespace Thornwick::crash
