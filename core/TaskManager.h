#pragma once
// The worker pool: one worker thread per processor and a queue of tasks.
//
// Every frame the core calls dispatchTasks, which hands queued tasks, first
// queued first, to the idle workers, lowest index first, at most one per
// worker. A worker's thread sleeps on its condition variable while it is
// idle; an assignment wakes it, it executes the task (see core/Task.h),
// drops its reference, marks itself idle and sleeps again. Nothing in the
// game queues a task, so the workers sleep from the core's construction to
// its destruction.
//
// Shut-down joins every worker: an idle one wakes and ends at once, a busy
// one first finishes the task it runs. Threads are never killed from outside,
// because a thread killed holding a lock, or halfway through the heap,
// leaves the process in a state nothing can repair. From the moment the
// shut-down begins the queue refuses tasks (a running task may still queue
// one), and says so once on the debugger output: nobody would run them.
//
// Threads: dispatchTasks belongs to the main thread; any thread, a worker
// running its task too, may queue a task, and the queue has a lock of its
// own for that. A worker's lock guards its task reference and its stop
// request; its idle flag is atomic, so dispatchTasks can count idle workers
// without the locks (a count that a finishing worker has just made stale
// only errs low: assign rechecks under the lock). No thread holds two of
// these locks at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/SharedPtr.h"
#include "core/Task.h"

namespace Thornwick {

class TaskWorker {
public:
  TaskWorker() = default;
  TaskWorker(const TaskWorker&) = delete;
  TaskWorker& operator=(const TaskWorker&) = delete;
  ~TaskWorker() { destroy(); }

  // Starts the thread, idle; false (and not started) when no thread could be
  // made.
  bool start();
  // Gives the worker `task` and wakes it; false when it is busy or has no
  // thread.
  bool assign(const SharedPtr<Task>& task);
  // Ends the thread once its current task, if any, is done, and joins it.
  void destroy();

  bool isStarted() const { return started_; }
  bool isIdle() const { return idle_.load(std::memory_order_acquire); }
  // The worker's full name, and the one its thread carries for the system's
  // tools, which keep at most 15 bytes of it (see platform/os/ThreadName.h):
  // `systemName` when given, else `name` as the system cuts it.
  const std::string& getName() const { return name_; }
  void setName(const std::string& name, const std::string& systemName = {});
  // The name the system holds for the thread; empty without a thread.
  std::string systemThreadName() const;
  std::thread::id threadId() const { return threadId_; }

private:
  void threadProc();

  SharedPtr<Task> task_;
  std::thread thread_;
  std::thread::id threadId_;
  std::string name_ = "Unnamed Ostrel Worker";
  bool started_ = false;
  std::atomic<bool> idle_{false};
  bool stopRequested_ = false;
  std::mutex lock_;
  std::condition_variable wake_;
};

class WorkerPool {
public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() { shutDown(); }

  // Makes `count` workers named "Pooled Task Worker Thread #0" onwards
  // (their threads "Pool Worker #0" onwards); workers made before are shut
  // down first.
  void create(uint32_t count);
  // Joins and frees every worker.
  void shutDown();
  // Gives `task` to the first idle worker in index order; false when none is
  // idle or it refused.
  bool assignTask(const SharedPtr<Task>& task);

  uint32_t processorCount = 0;
  uint32_t workerCount() const { return static_cast<uint32_t>(workers_.size()); }
  const TaskWorker& worker(uint32_t index) const { return *workers_[index]; }
  uint16_t idleCount() const;

private:
  std::vector<std::unique_ptr<TaskWorker>> workers_;
};

class TaskManager {
public:
  // One worker per processor.
  TaskManager();
  // `workerCount` workers (tests).
  explicit TaskManager(uint32_t workerCount);
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;
  // Closes and drops the queue, then shuts the pool down.
  virtual ~TaskManager();

  // Hands queued tasks to idle workers; once per frame, on the main thread.
  void dispatchTasks();

  // Queues `task` behind the others, from any thread; a task already queued
  // stays where it is. False for an empty pointer, and for any task once the
  // shut-down has begun (the first such refusal is said on the debugger
  // output).
  bool queueTask(SharedPtr<Task> task);
  size_t queuedCount() const;
  const WorkerPool& pool() const { return pool_; }

private:
  WorkerPool pool_;
  mutable std::mutex queueLock_;
  std::deque<SharedPtr<Task>> queue_;  // under queueLock_
  bool closed_ = false;                // under queueLock_
  bool refusalSaid_ = false;           // under queueLock_
};

}  // namespace Thornwick
