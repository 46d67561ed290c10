#include "core/Task.h"

namespace Thornwick {

bool Task::execute() {
  std::lock_guard<std::mutex> hold(lock_);
  if (done_.load(std::memory_order_relaxed)) return false;
  // A dependency's false only says that it had run before: met all the same.
  for (SharedPtr<Task>& dependency : pending_) dependency->execute();
  for (SharedPtr<Task>& dependency : pending_) finished_.push_back(std::move(dependency));
  pending_.clear();
  run();
  done_.store(true, std::memory_order_release);
  return true;
}

void Task::dependsOn(SharedPtr<Task> dependency) {
  if (!dependency) return;
  std::lock_guard<std::mutex> hold(lock_);
  pending_.push_back(std::move(dependency));
}

size_t Task::pendingCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return pending_.size();
}

size_t Task::finishedCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_.size();
}

}  // namespace Thornwick
