// Places a loaded library's thread-local block 16 bytes into a page, on a
// thread still alive at exit, and ends: the leak check at exit must run to its
// end. There, this sanitizer runtime takes the 16 bytes before such a block
// for a header giving its bounds; with glibc they are the heap chunk's own
// header, and a check that scans from them crashes its tracer. With "leak"
// it also loses a block, which the check must still report.
// Exit 77: the block could not be placed (another allocator), nothing shown.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using BlockFunction = char* (*)();
BlockFunction threadLocalBlock;
// Heap blocks of the thread-local block's size, kept reachable, until the
// next one the thread's allocator hands out starts 16 bytes into a page.
void* kept[100000];
char* block;
pthread_barrier_t placed;
void* volatile lost;

void* holdTheBlock(void*) {
  for (void*& p : kept) {
    p = std::malloc(24);
    if ((reinterpret_cast<std::uintptr_t>(p) + 48) % 4096 == 16) break;
  }
  block = threadLocalBlock();
  pthread_barrier_wait(&placed);
  for (;;) pthread_barrier_wait(&placed);  // alive until the process ends
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  void* library = dlopen(THREAD_LOCAL_BLOCK, RTLD_NOW);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  threadLocalBlock = reinterpret_cast<BlockFunction>(dlsym(library, "threadLocalBlock"));
  pthread_barrier_init(&placed, nullptr, 2);
  pthread_t thread;
  pthread_create(&thread, nullptr, holdTheBlock, nullptr);
  pthread_barrier_wait(&placed);
  const unsigned offset = reinterpret_cast<std::uintptr_t>(block) % 4096;
  if (offset != 16) {
    std::printf("thread-local block not placed (page offset %u)\n", offset);
    return 77;
  }
  std::printf("thread-local block at page offset 16\n");
  if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
    lost = std::malloc(100);
    lost = nullptr;
    std::printf("lost a block of 100 bytes\n");
  }
  std::fflush(stdout);
  return 0;
}
