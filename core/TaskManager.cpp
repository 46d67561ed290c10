#include "core/TaskManager.h"

#include <algorithm>
#include <system_error>

#include "platform/os/Debug.h"
#include "platform/os/Thread.h"
#include "platform/os/ThreadName.h"

namespace Thornwick {

// ---- TaskWorker ----

bool TaskWorker::start() {
  std::lock_guard<std::mutex> hold(lock_);
  if (started_) return true;
  stopRequested_ = false;
  idle_.store(true, std::memory_order_release);
  try {
    thread_ = os::startThread([this] { threadProc(); });
  } catch (const std::system_error&) {
    // No thread: the worker stays unstarted and busy, so nothing is ever
    // handed to it.
    idle_.store(false, std::memory_order_release);
    return false;
  }
  started_ = true;
  threadId_ = thread_.get_id();
  os::setThreadName(thread_, name_);
  return true;
}

void TaskWorker::setName(const std::string& name, const std::string& systemName) {
  name_ = name;
  os::setThreadName(thread_, systemName.empty() ? name_ : systemName);
}

std::string TaskWorker::systemThreadName() const { return os::threadName(thread_); }

bool TaskWorker::assign(const SharedPtr<Task>& task) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!started_ || !isIdle()) return false;
    task_ = task;
    idle_.store(false, std::memory_order_release);
  }
  wake_.notify_one();
  return true;
}

void TaskWorker::threadProc() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return !isIdle() || stopRequested_; });
    if (isIdle()) return;  // asked to stop with nothing to do
    SharedPtr<Task> task = std::move(task_);
    hold.unlock();
    if (task) task->execute();
    // Dropped before the lock is taken again: the last reference's
    // destructor may queue a task, and no thread holds two locks.
    task.release();
    hold.lock();
    idle_.store(true, std::memory_order_release);
  }
}

void TaskWorker::destroy() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopRequested_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  task_.release();
  started_ = false;
  idle_.store(false, std::memory_order_release);
}

// ---- WorkerPool ----

void WorkerPool::create(uint32_t count) {
  if (!workers_.empty()) shutDown();
  workers_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto worker = std::make_unique<TaskWorker>();
    worker->start();
    worker->setName("Pooled Task Worker Thread #" + std::to_string(i), "Pool Worker #" + std::to_string(i));
    workers_.push_back(std::move(worker));
  }
}

void WorkerPool::shutDown() {
  for (auto& worker : workers_) worker->destroy();
  workers_.clear();
}

bool WorkerPool::assignTask(const SharedPtr<Task>& task) {
  for (auto& worker : workers_) {
    if (worker->isIdle()) return worker->assign(task);
  }
  return false;
}

uint16_t WorkerPool::idleCount() const {
  uint16_t n = 0;
  for (const auto& worker : workers_) {
    if (worker->isIdle()) ++n;
  }
  return n;
}

// ---- TaskManager ----

TaskManager::TaskManager() : TaskManager(std::max(1u, std::thread::hardware_concurrency())) {}

TaskManager::TaskManager(uint32_t workerCount) {
  pool_.processorCount = workerCount;
  pool_.create(workerCount);
}

TaskManager::~TaskManager() {
  std::deque<SharedPtr<Task>> dropped;
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    closed_ = true;
    dropped.swap(queue_);
  }
  // Released outside the lock: a task's destructor may queue (and be refused).
  dropped.clear();
  if (pool_.workerCount() > 0) pool_.shutDown();
}

void TaskManager::dispatchTasks() {
  uint16_t idle = pool_.idleCount();
  for (uint16_t handed = 0; handed < idle; ++handed) {
    SharedPtr<Task> task;
    {
      std::lock_guard<std::mutex> hold(queueLock_);
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // The queue's lock is not held while a worker's is taken. A task no
    // worker took goes back to the front for the next frame instead of being
    // dropped with nobody to run it.
    if (!pool_.assignTask(task)) {
      std::lock_guard<std::mutex> hold(queueLock_);
      queue_.push_front(std::move(task));
      return;
    }
  }
}

bool TaskManager::queueTask(SharedPtr<Task> task) {
  if (!task) return false;
  std::lock_guard<std::mutex> hold(queueLock_);
  if (closed_) {
    if (!refusalSaid_) {
      refusalSaid_ = true;
      os::debugOutput("TaskManager: the pool is shutting down; tasks queued now are refused\n");
    }
    return false;
  }
  if (std::find(queue_.begin(), queue_.end(), task) == queue_.end()) queue_.push_back(std::move(task));
  return true;
}

size_t TaskManager::queuedCount() const {
  std::lock_guard<std::mutex> hold(queueLock_);
  return queue_.size();
}

}  // namespace Thornwick
