#pragma once
// Task: one piece of work for the worker pool, with the tasks it depends on.
//
// execute() runs a task at most once: first every dependency it has not yet
// seen finish, in the order they were added (each on the calling thread, with
// its own dependencies first), then run(). A dependency that has already run,
// here or for another task, counts as met. Dependencies that have been met
// move from the pending list to the end of the finished list.
//
// A task is executed under its own lock, so two workers whose tasks share a
// dependency run it once: the second waits for the first and then finds it
// done. Locks are taken along dependency edges only, from a task to what it
// depends on, so they cannot deadlock as long as the dependencies form no
// cycle; a cycle is a programming error (the tasks could never run).
#include <atomic>
#include <mutex>
#include <vector>

#include "core/SharedPtr.h"

namespace Thornwick {

class Task {
public:
  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  virtual ~Task() = default;

  // The work itself.
  virtual void run() = 0;

  // Runs the dependencies still pending and then the task; true when the task
  // ran now, false when it had already run.
  bool execute();

  // Appends `dependency` to the pending list. Not while the task executes.
  void dependsOn(SharedPtr<Task> dependency);

  bool isDone() const { return done_.load(std::memory_order_acquire); }
  size_t pendingCount() const;
  size_t finishedCount() const;

private:
  std::vector<SharedPtr<Task>> finished_;
  std::vector<SharedPtr<Task>> pending_;
  std::atomic<bool> done_{false};
  mutable std::mutex lock_;
};

}  // namespace Thornwick
