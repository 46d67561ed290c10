#pragma once
// Starting the engine's threads. Every thread the engine makes starts here,
// so that each has an alternate signal stack of its own for as long as it
// runs: the crash handler (platform/crash) runs on that stack, and a thread
// that has used up its own stack still gets its dump and its message. A
// thread started any other way faults with no stack left to report on.
//
// The stack is the thread's alone and is freed when the thread's function
// returns; whatever alternate stack the thread had before (a sanitizer's
// runtime puts its own on every thread) is put back first, so its owner can
// free it as it expects.
#include <functional>
#include <thread>

namespace Thornwick::os {

// A std::thread that runs `body` on a thread with its own alternate signal
// stack. Throws std::system_error, as std::thread does, when no thread can be
// made. A thread whose alternate stack cannot be made still runs `body`,
// without one.
std::thread startThread(std::function<void()> body);

}  // namespace Thornwick::os
