#include "core/Task.h"

#include <unordered_set>

#include "platform/os/Debug.h"

namespace Thornwick {
namespace {

// Every dependsOn holds it, so that two edits on two threads cannot each
// see no cycle and together make one. Execution never takes it.
std::mutex dependencyEdits;

}  // namespace

Task::~Task() {
  // The last reference to a chain would otherwise free it one nested
  // destructor per link. A dependency that nobody else holds gives its own
  // dependencies to this list before it goes, so each destructor finds its
  // lists empty.
  std::vector<SharedPtr<Task>> orphans = std::move(finished_);
  for (SharedPtr<Task>& task : pending_) orphans.push_back(std::move(task));
  pending_.clear();
  while (!orphans.empty()) {
    SharedPtr<Task> task = std::move(orphans.back());
    orphans.pop_back();
    // A count of 1 is this reference alone: nobody else can copy it now.
    if (task.useCount() != 1) continue;
    std::lock_guard<std::mutex> hold(task->lock_);
    for (SharedPtr<Task>& dependency : task->finished_) orphans.push_back(std::move(dependency));
    for (SharedPtr<Task>& dependency : task->pending_) orphans.push_back(std::move(dependency));
    task->finished_.clear();
    task->pending_.clear();
  }
}

bool Task::begin() {
  std::lock_guard<std::mutex> hold(lock_);
  if (state_ != State::waiting) return false;
  state_ = State::executing;
  return true;
}

Task* Task::pendingAt(size_t index) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < pending_.size()) return pending_[index].get();
  for (SharedPtr<Task>& dependency : pending_) finished_.push_back(std::move(dependency));
  pending_.clear();
  return nullptr;
}

void Task::abandon(size_t met) {
  std::lock_guard<std::mutex> hold(lock_);
  if (met > pending_.size()) met = pending_.size();
  for (size_t i = 0; i < met; ++i) finished_.push_back(std::move(pending_[i]));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(met));
  state_ = State::waiting;
}

void Task::finish() {
  std::lock_guard<std::mutex> hold(lock_);
  state_ = State::done;
  done_.store(true, std::memory_order_release);
}

bool Task::execute() {
  if (!begin()) return false;
  // The path from this task down to the one being worked on, with the number
  // of pending dependencies each has met so far. A task on the path is kept
  // alive by the one above it; this one by the caller.
  struct Step {
    Task* task;
    size_t met;
  };
  std::vector<Step> path{{this, 0}};
  try {
    while (!path.empty()) {
      Task* task = path.back().task;
      if (Task* dependency = task->pendingAt(path.back().met)) {
        if (dependency->begin()) {
          path.push_back({dependency, 0});
          continue;
        }
        // It could not run, so neither can anything above it.
        for (; !path.empty(); path.pop_back()) path.back().task->abandon(path.back().met);
        return false;
      }
      task->run();
      task->finish();
      path.pop_back();
      if (!path.empty()) ++path.back().met;
    }
  } catch (...) {
    // A run() that throws leaves its task and those above it not done, and
    // free to be executed again.
    for (; !path.empty(); path.pop_back()) path.back().task->abandon(path.back().met);
    throw;
  }
  return true;
}

bool Task::reaches(const Task* target) const {
  std::vector<const Task*> toVisit{this};
  std::unordered_set<const Task*> seen{this};
  while (!toVisit.empty()) {
    const Task* task = toVisit.back();
    toVisit.pop_back();
    if (task == target) return true;
    std::lock_guard<std::mutex> hold(task->lock_);
    for (const auto* list : {&task->pending_, &task->finished_}) {
      for (const SharedPtr<Task>& dependency : *list) {
        if (seen.insert(dependency.get()).second) toVisit.push_back(dependency.get());
      }
    }
  }
  return false;
}

bool Task::dependsOn(SharedPtr<Task> dependency) {
  if (!dependency) return false;
  std::lock_guard<std::mutex> edits(dependencyEdits);
  // Only a task that something depends on can be reached from elsewhere.
  if (dependency.get() == this || (hasDependents_ && dependency->reaches(this))) {
    os::debugOutput("Task: a dependency that would make a cycle is refused\n");
    return false;
  }
  dependency->hasDependents_ = true;
  std::lock_guard<std::mutex> hold(lock_);
  pending_.push_back(std::move(dependency));
  return true;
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
