/*
 * Wraps a POSIX unnamed semaphore kept in the object's own storage, so no heap is used, with wait
 * resuming after signal interruptions.
 */
#include "platform/crash/Semaphore.h"

#include <semaphore.h>

#include <cerrno>

namespace Thornwick::crash {

static_assert(sizeof(sem_t) <= 64, "the storage holds a sem_t");

namespace {
sem_t* handle(unsigned char* storage) { return reinterpret_cast<sem_t*>(storage); }
}  // namespace

Semaphore::Semaphore() { sem_init(handle(storage_), 0, 0); }

Semaphore::~Semaphore() { sem_destroy(handle(storage_)); }

void Semaphore::post() { sem_post(handle(storage_)); }

void Semaphore::wait() {
  // Only EINTR retries; any other failure ends the wait at once.
  while (sem_wait(handle(storage_)) != 0 && errno == EINTR) {
  }
}

}  // namespace Thornwick::crash
