// The real clock is std::chrono's steady clock in nanoseconds; a replacement
// installed by setClock answers instead while it is in place.
#include "platform/os/Clock.h"

#include <chrono>
#include <thread>

namespace Thornwick::os {
namespace {

class SteadyClock final : public Clock {
public:
  int64_t counter() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t frequency() override { return 1000000000; }
  void sleepMilliseconds(uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

// Constant-initialised, so the clock works from any static initialiser.
constinit SteadyClock steadyClock;
constinit Clock* current = &steadyClock;

}  // namespace

int64_t performanceCounter() { return current->counter(); }
int64_t performanceFrequency() { return current->frequency(); }
void sleepMilliseconds(uint32_t ms) { current->sleepMilliseconds(ms); }
void setClock(Clock* clock) { current = clock ? clock : &steadyClock; }

}  // namespace Thornwick::os
