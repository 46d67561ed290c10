#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/TaskManager.h"
#include "platform/os/ThreadName.h"

using namespace Thornwick;

namespace {

// What the tasks of one test saw, shared with the test under one lock. The
// tasks themselves belong to the pool: the test keeps no SharedPtr to them.
struct Journal {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> ran;                // task names in the order they ran
  std::vector<std::thread::id> threads;        // the thread each one ran on
  int destroyed = 0;
  bool gateOpen = true;                        // tasks wait here before they finish

  void open() {
    {
      std::lock_guard<std::mutex> hold(lock);
      gateOpen = true;
    }
    changed.notify_all();
  }
  void waitForRuns(size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return ran.size() >= n; });
  }
  void waitForDestroyed(int n) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return destroyed >= n; });
  }
};

class NoteTask : public Task {
public:
  NoteTask(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  ~NoteTask() override {
    {
      std::lock_guard<std::mutex> hold(journal_.lock);
      ++journal_.destroyed;
    }
    journal_.changed.notify_all();
  }
  void run() override {
    std::unique_lock<std::mutex> hold(journal_.lock);
    journal_.ran.push_back(name_);
    journal_.threads.push_back(std::this_thread::get_id());
    journal_.changed.notify_all();
    journal_.changed.wait(hold, [&] { return journal_.gateOpen; });
  }

private:
  Journal& journal_;
  std::string name_;
};

SharedPtr<Task> note(Journal& journal, const std::string& name) {
  SharedPtr<Task> task;
  task.reset(new NoteTask(journal, name));
  return task;
}

// A worker marks itself idle just after its task's run() returns; the test
// waits for that moment by watching the flags, not a clock.
void waitUntilAllIdle(const TaskManager& tasks) {
  while (tasks.pool().idleCount() != tasks.pool().workerCount()) std::this_thread::yield();
}

}  // namespace

TEST(TaskManager, OneIdleWorkerPerProcessorWithPoolNames) {
  TaskManager tasks;
  uint32_t processors = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(tasks.pool().processorCount, processors);
  ASSERT_EQ(tasks.pool().workerCount(), processors);
  for (uint32_t i = 0; i < processors; ++i) {
    const TaskWorker& worker = tasks.pool().worker(i);
    EXPECT_EQ(worker.getName(), "Pooled Task Worker Thread #" + std::to_string(i));
    EXPECT_TRUE(worker.isStarted());
    EXPECT_TRUE(worker.isIdle());
    EXPECT_NE(worker.threadId(), std::this_thread::get_id());
  }
}

TEST(TaskManager, EmptyQueueHandsOutNothing) {
  TaskManager tasks(3);
  tasks.dispatchTasks();
  tasks.dispatchTasks();
  EXPECT_EQ(tasks.pool().idleCount(), 3);
  EXPECT_EQ(tasks.queuedCount(), 0u);
}

TEST(TaskManager, ThreeIdleWorkersTakeThreeOfFiveTasksInOrder) {
  Journal journal;
  journal.gateOpen = false;
  {
    TaskManager tasks(3);
    for (const char* name : {"t0", "t1", "t2", "t3", "t4"}) tasks.queueTask(note(journal, name));

    tasks.dispatchTasks();
    EXPECT_EQ(tasks.queuedCount(), 2u);
    journal.waitForRuns(3);
    EXPECT_EQ(tasks.pool().idleCount(), 0);
    {
      std::lock_guard<std::mutex> hold(journal.lock);
      std::vector<std::string> sorted = journal.ran;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, (std::vector<std::string>{"t0", "t1", "t2"}));
      // Task i went to worker i.
      for (size_t k = 0; k < journal.ran.size(); ++k) {
        int index = journal.ran[k][1] - '0';
        EXPECT_EQ(journal.threads[k], tasks.pool().worker(index).threadId()) << journal.ran[k];
      }
    }
    // Every worker is busy: the next frame hands out nothing.
    tasks.dispatchTasks();
    EXPECT_EQ(tasks.queuedCount(), 2u);

    journal.open();
    journal.waitForDestroyed(3);  // a worker drops its task when it has run it
    waitUntilAllIdle(tasks);
    tasks.dispatchTasks();
    EXPECT_EQ(tasks.queuedCount(), 0u);
    journal.waitForRuns(5);
    journal.waitForDestroyed(5);
    waitUntilAllIdle(tasks);
  }
  EXPECT_EQ(journal.ran.size(), 5u);
  EXPECT_EQ(journal.destroyed, 5);
}

TEST(TaskManager, ShutDownWithIdleWorkersEndsTheirThreads) {
  Journal journal;
  {
    TaskManager tasks(4);
    tasks.queueTask(note(journal, "t0"));
    tasks.dispatchTasks();
    journal.waitForDestroyed(1);
    waitUntilAllIdle(tasks);
  }  // joins four idle workers; a hang here would be a worker that never ends
  EXPECT_EQ(journal.ran, (std::vector<std::string>{"t0"}));
}

TEST(TaskManager, ShutDownWaitsForTheTaskRunning) {
  Journal journal;
  journal.gateOpen = false;
  std::thread opener;
  {
    TaskManager tasks(2);
    tasks.queueTask(note(journal, "t0"));
    tasks.queueTask(note(journal, "queued"));
    tasks.queueTask(note(journal, "left"));
    tasks.dispatchTasks();
    journal.waitForRuns(2);
    // Open the gate only once the pool is on its way down.
    opener = std::thread([&] { journal.open(); });
  }  // the destructor joins the busy workers after their tasks finish
  opener.join();
  EXPECT_EQ(journal.ran.size(), 2u);
  EXPECT_EQ(journal.destroyed, 3);  // the one never handed out goes with the queue
}

TEST(TaskManager, ADependencySharedByTwoWorkersRunsOnce) {
  Journal journal;
  {
    TaskManager tasks(2);
    SharedPtr<Task> shared = note(journal, "shared");
    SharedPtr<Task> a = note(journal, "a"), b = note(journal, "b");
    a->dependsOn(shared);
    b->dependsOn(shared);
    shared.release();  // the two tasks hold it now
    tasks.queueTask(std::move(a));
    tasks.queueTask(std::move(b));
    tasks.dispatchTasks();
    EXPECT_EQ(tasks.queuedCount(), 0u);
    journal.waitForDestroyed(3);  // the shared one goes with the last task that held it
    waitUntilAllIdle(tasks);
  }
  ASSERT_EQ(journal.ran.size(), 3u);
  EXPECT_EQ(journal.ran[0], "shared");
  std::vector<std::string> rest(journal.ran.begin() + 1, journal.ran.end());
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"a", "b"}));
}

TEST(TaskManager, QueueingATaskTwiceKeepsOneEntry) {
  Journal journal;
  TaskManager tasks(1);
  SharedPtr<Task> task = note(journal, "t0");
  tasks.queueTask(task);
  tasks.queueTask(task);
  EXPECT_EQ(tasks.queuedCount(), 1u);
  tasks.queueTask(SharedPtr<Task>());
  EXPECT_EQ(tasks.queuedCount(), 1u);
}

TEST(TaskManager, WorkerThreadsCarryTheirNames) {
  // The thread stays alive until it has been named and the name read back.
  Journal journal;
  journal.gateOpen = false;
  std::thread thread([&] {
    std::unique_lock<std::mutex> hold(journal.lock);
    journal.changed.wait(hold, [&] { return journal.gateOpen; });
  });
  os::setThreadName(thread, "Pooled Task Worker Thread #0");
  // The system keeps 15 bytes.
  EXPECT_EQ(os::threadName(thread), "Pooled Task Wor");
  os::setThreadName(thread, "short");
  EXPECT_EQ(os::threadName(thread), "short");
  journal.open();
  thread.join();
}

// ---- Task::execute, on the test's own thread ----

namespace {

class OrderTask : public Task {
public:
  OrderTask(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void run() override { log_.push_back(name_); }

private:
  std::vector<std::string>& log_;
  std::string name_;
};

SharedPtr<Task> ordered(std::vector<std::string>& log, const std::string& name) {
  SharedPtr<Task> task;
  task.reset(new OrderTask(log, name));
  return task;
}

}  // namespace

TEST(Task, DependenciesRunFirstInTheOrderAdded) {
  std::vector<std::string> log;
  SharedPtr<Task> a = ordered(log, "a"), b = ordered(log, "b"), c = ordered(log, "c"), top = ordered(log, "top");
  b->dependsOn(c);
  top->dependsOn(a);
  top->dependsOn(b);
  EXPECT_TRUE(top->execute());
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b", "top"}));
  EXPECT_TRUE(top->isDone());
  EXPECT_EQ(top->pendingCount(), 0u);
  EXPECT_EQ(top->finishedCount(), 2u);
}

TEST(Task, RunsOnlyOnce) {
  std::vector<std::string> log;
  SharedPtr<Task> a = ordered(log, "a");
  EXPECT_TRUE(a->execute());
  EXPECT_FALSE(a->execute());
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(Task, ADependencyThatAlreadyRanCountsAsMet) {
  std::vector<std::string> log;
  SharedPtr<Task> shared = ordered(log, "shared"), first = ordered(log, "first"), second = ordered(log, "second");
  first->dependsOn(shared);
  second->dependsOn(shared);
  EXPECT_TRUE(first->execute());
  EXPECT_TRUE(second->execute());  // "shared" ran for "first" and is not run again
  EXPECT_EQ(log, (std::vector<std::string>{"shared", "first", "second"}));
  EXPECT_EQ(second->finishedCount(), 1u);
}

TEST(Task, SharedPtrCountsAndFrees) {
  std::vector<std::string> log;
  SharedPtr<Task> a = ordered(log, "a");
  EXPECT_EQ(a.useCount(), 1);
  {
    SharedPtr<Task> copy = a;
    EXPECT_EQ(a.useCount(), 2);
    copy = copy;
    EXPECT_EQ(a.useCount(), 2);
  }
  EXPECT_EQ(a.useCount(), 1);
  Task* raw = a.get();
  a.reset(raw);  // holding it already: nothing changes
  EXPECT_EQ(a.useCount(), 1);
  SharedPtr<Task> empty;
  SharedPtr<Task> copyOfEmpty = empty;
  EXPECT_FALSE(copyOfEmpty);
  EXPECT_EQ(copyOfEmpty.useCount(), 0);
  a.release();
  EXPECT_FALSE(a);
}
