// A library loaded at run time with a thread-local block of its own: each
// thread's copy is allocated on its first use, from the heap.
extern "C" char* threadLocalBlock() {
  static thread_local char block[24];
  block[0] = 1;
  return block;
}
