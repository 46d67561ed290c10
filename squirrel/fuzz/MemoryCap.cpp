// A memory limit for the fuzz programs, so that a script asking for more
// than a machine has meets std::bad_alloc, which the interpreter turns into
// the script error "out of memory", as the engine's host would see it.
//
// AddressSanitizer's own operator new never throws: when its allocator fails
// it ends the process. These replacements take their memory from malloc
// instead and throw when it returns null. They also refuse on their own any
// one allocation past kMaxAllocation, anything that would take the live
// total of the program past kMaxLive, and, between startInput() and
// endInput(), anything past kMaxVolume allocated in all: an input may ask
// for big strings, arrays and blobs, and its native work is bounded by what
// it may allocate, as its loops are by the VM's instruction budget.
//
// The interpreter's few direct calls of malloc and calloc (large table slot
// arrays) test for null themselves; the fuzz script runs them with
// allocator_may_return_null=1 so that the sanitizer's allocator answers null
// instead of ending the process.
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "squirrel/fuzz/MemoryCap.h"

namespace {

// Far more than any game script needs; little enough that an input's bulk
// work (building, copying and scanning what it allocated) takes a second,
// not minutes, under the sanitizers.
constexpr size_t kMaxAllocation = size_t{32} << 20;
constexpr size_t kMaxLive = size_t{512} << 20;
constexpr size_t kMaxVolume = size_t{256} << 20;

// Counted by usable size, as it is when the block is freed.
std::atomic<size_t> live{0};
// What the current input has allocated; SIZE_MAX outside an input.
std::atomic<size_t> volume{SIZE_MAX};

void* allocate(size_t n) {
  if (n > kMaxAllocation) return nullptr;
  size_t was = volume.load(std::memory_order_relaxed);
  if (was != SIZE_MAX) {
    if (was + n > kMaxVolume) return nullptr;
    volume.store(was + n, std::memory_order_relaxed);
  }
  void* p = std::malloc(n ? n : 1);
  if (!p) return nullptr;
  size_t got = malloc_usable_size(p);
  if (live.fetch_add(got, std::memory_order_relaxed) + got > kMaxLive) {
    live.fetch_sub(got, std::memory_order_relaxed);
    std::free(p);
    return nullptr;
  }
  return p;
}

void release(void* p) {
  if (!p) return;
  live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

namespace sqfuzz {
void startInput() { volume.store(0, std::memory_order_relaxed); }
void endInput() { volume.store(SIZE_MAX, std::memory_order_relaxed); }
}  // namespace sqfuzz

void* operator new(size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
