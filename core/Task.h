#pragma once
// Task: one piece of work for the worker pool, with the tasks it depends on.
//
// execute() runs a task at most once. It first executes each pending
// dependency in the order they were added, each with its own dependencies
// first, all on the calling thread; a dependency's execute that answers false
// (it had run before, it is being executed elsewhere, or a dependency of its
// own could not run) stops the task: the dependencies met before it move to
// the end of the finished list, the rest stay pending, and the task does not
// run and is not done. When every dependency answered true, they all move to
// the finished list and run() does the work. So a dependency shared by two
// tasks lets only the first of them run; the second answers false.
//
// The walk down the dependencies keeps its path in a list of its own, not on
// the thread's stack, so a chain of any depth runs on a worker's stack; the
// last reference to a chain releases it the same way.
//
// A task's lock guards its lists and its state, and is held only to read or
// change them, never while a task runs, and never two at a time: no lock
// order to keep. A task being executed on one thread is never waited for on
// another; there it answers false at once. Cycles are refused when they are
// made (dependsOn), so a walk never meets a task it is executing itself.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/SharedPtr.h"

namespace Thornwick {

class Task {
public:
  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  virtual ~Task();

  // The work itself.
  virtual void run() = 0;

  // Executes the pending dependencies and then the task (see above); true
  // when the task ran now.
  bool execute();

  // Appends `dependency` to the pending list. Refused (false, with one line on
  // the debugger output) when it would close a cycle: the task itself, or a
  // task that already depends on this one, directly or through others. An
  // empty pointer adds nothing (false). Costs a walk of the dependency's
  // dependencies only when something already depends on this task.
  bool dependsOn(SharedPtr<Task> dependency);

  bool isDone() const { return done_.load(std::memory_order_acquire); }
  size_t pendingCount() const;
  size_t finishedCount() const;

private:
  enum class State : uint8_t { waiting, executing, done };

  // waiting -> executing; false when the task is done or being executed.
  bool begin();
  // The pending dependency at `index`; when there is none, every pending
  // dependency moves to the finished list and the answer is null.
  Task* pendingAt(size_t index);
  // Back to waiting after a dependency could not run; the first `met`
  // pending dependencies move to the finished list.
  void abandon(size_t met);
  void finish();
  // Whether `target` is this task or one of its dependencies at any depth.
  bool reaches(const Task* target) const;

  std::vector<SharedPtr<Task>> finished_;
  std::vector<SharedPtr<Task>> pending_;
  State state_ = State::waiting;
  std::atomic<bool> done_{false};
  bool hasDependents_ = false;  // under the lock of all dependency edits
  mutable std::mutex lock_;
};

}  // namespace Thornwick
