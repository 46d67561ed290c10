#pragma once
// The worker pool's face to the frame loop. Nothing in the engine queues a
// task yet, so the pool keeps no workers and a dispatch has nothing to hand
// out; the frame loop calls it every frame all the same.
namespace Thornwick {

class TaskManager {
public:
  TaskManager() = default;
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;
  virtual ~TaskManager() = default;

  // Hands queued tasks to idle workers; once per frame.
  void dispatchTasks() {}
};

}  // namespace Thornwick
