#include "core/TaskManager.h"

#include <algorithm>
#include <system_error>

#include "platform/os/ThreadName.h"

namespace Thornwick {

// ---- TaskWorker ----

bool TaskWorker::start() {
  std::lock_guard<std::mutex> hold(lock_);
  if (started_) return true;
  stopRequested_ = false;
  idle_.store(true, std::memory_order_release);
  try {
    thread_ = std::thread(&TaskWorker::threadProc, this);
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

void TaskWorker::setName(const std::string& name) {
  name_ = name;
  os::setThreadName(thread_, name_);
}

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
    Task* task = task_.get();
    hold.unlock();
    if (task) task->execute();
    hold.lock();
    task_.release();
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
    worker->setName("Pooled Task Worker Thread #" + std::to_string(i));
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
  queue_.clear();
  if (pool_.workerCount() > 0) pool_.shutDown();
}

void TaskManager::dispatchTasks() {
  uint16_t idle = pool_.idleCount();
  if (idle == 0) return;
  for (uint16_t handed = 0; handed < idle && !queue_.empty(); ++handed) {
    // A task no worker took stays first in the queue for the next frame
    // instead of being dropped with nobody to run it.
    if (!pool_.assignTask(queue_.front())) return;
    queue_.pop_front();
  }
}

void TaskManager::queueTask(SharedPtr<Task> task) {
  if (!task) return;
  if (std::find(queue_.begin(), queue_.end(), task) != queue_.end()) return;
  queue_.push_back(std::move(task));
}

}  // namespace Thornwick
