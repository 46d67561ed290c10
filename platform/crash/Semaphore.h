#pragma once
// A counting semaphore that a signal handler may post and wait on: the way
// the crashing thread wakes the crash-dump watcher and then waits for it.
namespace Thornwick::crash {

class Semaphore {
public:
  Semaphore();
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void post();  // async-signal-safe
  void wait();  // async-signal-safe; goes on waiting through interruptions

private:
  alignas(16) unsigned char storage_[64];
};

}  // namespace Thornwick::crash
