#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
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

TEST(TaskManager, ADependencySharedByTwoWorkersRunsOnceAndLetsOneOfThemRun) {
  // The worker that meets the shared task first runs it and then its own;
  // to the other the shared one has run already (or is running), so its
  // task does not run.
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
  ASSERT_EQ(journal.ran.size(), 2u);
  EXPECT_EQ(journal.ran[0], "shared");
  EXPECT_TRUE(journal.ran[1] == "a" || journal.ran[1] == "b") << journal.ran[1];
}

TEST(TaskManager, QueueingATaskTwiceKeepsOneEntry) {
  Journal journal;
  TaskManager tasks(1);
  SharedPtr<Task> task = note(journal, "t0");
  tasks.queueTask(task);
  tasks.queueTask(task);
  EXPECT_EQ(tasks.queuedCount(), 1u);
  EXPECT_FALSE(tasks.queueTask(SharedPtr<Task>()));
  EXPECT_EQ(tasks.queuedCount(), 1u);
}

TEST(ThreadName, ALongNameKeepsTheNumberItEndsIn) {
  struct Row {
    const char* name;
    const char* held;  // what the system keeps, 15 bytes at most
  } rows[] = {
      {"short", "short"},
      {"sound decoder", "sound decoder"},
      {"fifteen bytes!!", "fifteen bytes!!"},
      {"Pool Worker #7", "Pool Worker #7"},
      {"Pool Worker #123", "Pool Worker#123"},
      {"Pooled Task Worker Thread #0", "Pooled Task W#0"},
      {"Pooled Task Worker Thread #12", "Pooled Task#12"},
      {"Worker thread 42", "Worker thread42"},
      {"Unnamed Ostrel Worker", "Unnamed Ostrel "},           // no number: cut
      {"worker 1234567890123456", "worker 12345678"},         // a number too long to keep
  };
  // The thread stays alive until every name has been set and read back.
  Journal journal;
  journal.gateOpen = false;
  std::thread thread([&] {
    std::unique_lock<std::mutex> hold(journal.lock);
    journal.changed.wait(hold, [&] { return journal.gateOpen; });
  });
  for (const Row& r : rows) {
    EXPECT_EQ(os::systemThreadName(r.name), r.held) << r.name;
    os::setThreadName(thread, r.name);
    EXPECT_EQ(os::threadName(thread), r.held) << r.name;
  }
  journal.open();
  thread.join();
}

TEST(TaskManager, WorkerThreadsKeepTheirIndexInTheSystemName) {
  TaskManager tasks(12);
  for (uint32_t i = 0; i < tasks.pool().workerCount(); ++i) {
    EXPECT_EQ(tasks.pool().worker(i).getName(), "Pooled Task Worker Thread #" + std::to_string(i));
    EXPECT_EQ(tasks.pool().worker(i).systemThreadName(), "Pool Worker #" + std::to_string(i));
  }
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

TEST(Task, ADependencyThatAlreadyRanStopsTheTask) {
  std::vector<std::string> log;
  SharedPtr<Task> shared = ordered(log, "shared"), first = ordered(log, "first"), second = ordered(log, "second");
  first->dependsOn(shared);
  second->dependsOn(shared);
  EXPECT_TRUE(first->execute());
  EXPECT_FALSE(second->execute());  // "shared" ran for "first": its execute answers false
  EXPECT_EQ(log, (std::vector<std::string>{"shared", "first"}));
  EXPECT_FALSE(second->isDone());
  EXPECT_EQ(second->pendingCount(), 1u);
  EXPECT_EQ(second->finishedCount(), 0u);
}

namespace {

// A graph of tasks "t0" onwards given by its edges, executed from t0 on the
// test's thread after the tasks in `before` have been executed on their own.
struct Graph {
  const char* what;
  int tasks;
  std::vector<std::pair<int, int>> edges;  // (task, its dependency), in the order added
  std::vector<int> before;
  bool result;                             // what t0's execute answers
  std::vector<std::string> ran;            // everything that ran, in order
  std::vector<std::pair<size_t, size_t>> lists;  // each task's finished and pending counts at the end
};

}  // namespace

TEST(Task, ExecuteStopsAtTheFirstDependencyThatCannotRun) {
  const Graph graphs[] = {
      {"the dependencies met before the one that ran already move to the finished list",
       4, {{0, 1}, {0, 2}, {0, 3}}, {2}, false, {"t2", "t1"}, {{1, 2}, {0, 0}, {0, 0}, {0, 0}}},
      {"a dependency deep down that cannot run stops every task above it",
       5, {{0, 1}, {1, 2}, {2, 4}, {0, 3}}, {4}, false, {"t4"}, {{0, 2}, {0, 1}, {0, 1}, {0, 0}, {0, 0}}},
      {"a diamond: the second way to the shared task finds it done",
       4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {}, false, {"t3", "t1"}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
      {"a diamond whose shared task is its first dependency too",
       3, {{0, 2}, {0, 1}, {1, 2}}, {}, false, {"t2"}, {{1, 1}, {0, 1}, {0, 0}}},
      {"every dependency met: all of them finished, then the task",
       4, {{0, 1}, {1, 2}, {0, 3}}, {}, true, {"t2", "t1", "t3", "t0"}, {{2, 0}, {1, 0}, {0, 0}, {0, 0}}},
  };
  for (const Graph& g : graphs) {
    SCOPED_TRACE(g.what);
    std::vector<std::string> log;
    std::vector<SharedPtr<Task>> tasks;
    for (int i = 0; i < g.tasks; ++i) tasks.push_back(ordered(log, "t" + std::to_string(i)));
    for (auto [task, dependency] : g.edges) EXPECT_TRUE(tasks[task]->dependsOn(tasks[dependency]));
    for (int i : g.before) EXPECT_TRUE(tasks[i]->execute());
    EXPECT_EQ(tasks[0]->execute(), g.result);
    EXPECT_EQ(tasks[0]->isDone(), g.result);
    EXPECT_EQ(log, g.ran);
    for (int i = 0; i < g.tasks; ++i) {
      EXPECT_EQ(tasks[i]->finishedCount(), g.lists[i].first) << "t" << i;
      EXPECT_EQ(tasks[i]->pendingCount(), g.lists[i].second) << "t" << i;
    }
    // A task that could not run stays as it was: the same answer again.
    if (!g.result) {
      size_t ranBefore = log.size();
      EXPECT_FALSE(tasks[0]->execute());
      EXPECT_EQ(log.size(), ranBefore);
    }
  }
}

TEST(Task, ARunThatThrowsLeavesItsTaskFreeToRunAgain) {
  struct Flaky : Task {
    int tries = 0;
    void run() override {
      if (++tries == 1) throw std::runtime_error("not yet");
    }
  };
  SharedPtr<Task> top;
  auto* flaky = new Flaky;
  SharedPtr<Task> dependency;
  dependency.reset(flaky);
  std::vector<std::string> log;
  top = ordered(log, "top");
  top->dependsOn(dependency);
  EXPECT_THROW(top->execute(), std::runtime_error);
  EXPECT_FALSE(top->isDone());
  EXPECT_FALSE(dependency->isDone());
  EXPECT_TRUE(top->execute());
  EXPECT_EQ(flaky->tries, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"top"}));
}

TEST(Task, ACycleIsRefusedWhenItIsMade) {
  struct Row {
    const char* what;
    int tasks;
    std::vector<std::pair<int, int>> edges;  // the last one closes the cycle
    bool runFirst;                           // t0 executed before the last edge
  } rows[] = {
      {"a task on itself", 1, {{0, 0}}, false},
      {"two tasks on each other", 2, {{0, 1}, {1, 0}}, false},
      {"three in a ring", 3, {{0, 1}, {1, 2}, {2, 0}}, false},
      {"through finished dependencies", 3, {{0, 1}, {1, 2}, {2, 0}}, true},
      {"back from below a diamond", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 0}}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> log;
    std::vector<SharedPtr<Task>> tasks;
    for (int i = 0; i < r.tasks; ++i) tasks.push_back(ordered(log, "t" + std::to_string(i)));
    for (size_t k = 0; k + 1 < r.edges.size(); ++k) {
      EXPECT_TRUE(tasks[r.edges[k].first]->dependsOn(tasks[r.edges[k].second]));
    }
    if (r.runFirst) {
      EXPECT_TRUE(tasks[0]->execute());
    }
    size_t pendingBefore = tasks[r.edges.back().first]->pendingCount();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(tasks[r.edges.back().first]->dependsOn(tasks[r.edges.back().second]));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Task: a dependency that would make a cycle is refused\n");
    EXPECT_EQ(tasks[r.edges.back().first]->pendingCount(), pendingBefore);
  }
}

TEST(Task, AnEdgeBetweenTwoBranchesIsNoCycle) {
  std::vector<std::string> log;
  SharedPtr<Task> top = ordered(log, "top"), left = ordered(log, "left"), right = ordered(log, "right");
  EXPECT_TRUE(top->dependsOn(left));
  EXPECT_TRUE(top->dependsOn(right));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(left->dependsOn(right));  // both below the same task, one way only
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(top->dependsOn(SharedPtr<Task>()));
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

// ---- Task graphs on the pool ----

namespace {

// What the tasks of one graph did: the index of each task that ran, in
// order, and how many are gone.
struct Record {
  std::mutex lock;
  std::vector<int> ran;
  std::atomic<int> destroyed{0};
};

class StepTask : public Task {
public:
  StepTask(Record& record, int index) : record_(record), index_(index) {}
  ~StepTask() override { record_.destroyed.fetch_add(1); }
  void run() override {
    std::lock_guard<std::mutex> hold(record_.lock);
    record_.ran.push_back(index_);
  }

private:
  Record& record_;
  int index_;
};

// Runs `work` on a thread of its own and waits for it to end, but not for
// ever: a graph that deadlocks a worker, or a pool that cannot be destroyed,
// ends the test program with a failure instead of holding up the whole run.
void withinHangGuard(const std::function<void()>& work) {
  struct Shared {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
  };
  auto shared = std::make_shared<Shared>();
  std::thread worker([shared, &work] {
    work();
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->done = true;
    shared->ended.notify_all();
  });
  std::unique_lock<std::mutex> hold(shared->lock);
  if (!shared->ended.wait_for(hold, std::chrono::minutes(3), [&] { return shared->done; })) {
    std::fprintf(stderr, "the work has not ended after three minutes: it hangs\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  hold.unlock();
  worker.join();
}

struct PoolGraph {
  const char* what;
  int tasks;
  std::vector<std::pair<int, int>> edges;  // (task, its dependency), in the order added
  int refused;                             // edges refused as cycles
  std::vector<int> ran;                    // the tasks that ran, in order
  bool rootDone;
};

PoolGraph chain(int length) {
  PoolGraph g{"a chain of 100000, each on the next", length, {}, 0, {}, true};
  for (int i = 0; i + 1 < length; ++i) g.edges.push_back({i, i + 1});
  for (int i = length - 1; i >= 0; --i) g.ran.push_back(i);
  return g;
}

}  // namespace

TEST(TaskManager, EveryTaskGraphFinishesOrIsRefusedAndThePoolStillEnds) {
  const PoolGraph graphs[] = {
      {"a task on itself", 1, {{0, 0}}, 1, {0}, true},
      {"two tasks on each other", 2, {{0, 1}, {1, 0}}, 1, {1, 0}, true},
      {"three in a ring", 3, {{0, 1}, {1, 2}, {2, 0}}, 1, {2, 1, 0}, true},
      {"a diamond: the shared task runs once, the second way to it stops the top", 4,
       {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, 0, {3, 1}, false},
      chain(100000),
  };
  for (const PoolGraph& g : graphs) {
    SCOPED_TRACE(g.what);
    Record record;
    withinHangGuard([&] {
      SharedPtr<Task> root;
      {
        std::vector<SharedPtr<Task>> tasks(static_cast<size_t>(g.tasks));
        for (int i = 0; i < g.tasks; ++i) tasks[static_cast<size_t>(i)].reset(new StepTask(record, i));
        ::testing::internal::CaptureStderr();
        int refused = 0;
        for (auto [task, dependency] : g.edges) {
          if (!tasks[static_cast<size_t>(task)]->dependsOn(tasks[static_cast<size_t>(dependency)])) ++refused;
        }
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, g.refused);
        std::string line = "Task: a dependency that would make a cycle is refused\n";
        std::string expected;
        for (int k = 0; k < g.refused; ++k) expected += line;
        EXPECT_EQ(said, expected);
        root = tasks[0];
      }  // the graph is held by its root alone now
      {
        TaskManager pool(2);
        EXPECT_TRUE(pool.queueTask(root));
        pool.dispatchTasks();
        waitUntilAllIdle(pool);
      }  // the pool ends here, with its workers
      EXPECT_EQ(root->isDone(), g.rootDone);
      {
        std::lock_guard<std::mutex> hold(record.lock);
        EXPECT_TRUE(record.ran == g.ran) << record.ran.size() << " tasks ran";
      }
      // The last reference to a chain of any length frees it without deep
      // recursion.
      root.release();
      EXPECT_EQ(record.destroyed.load(), g.tasks);
    });
  }
}

namespace {

// Queues `child` into `pool` from the worker it runs on.
class QueueingTask : public Task {
public:
  QueueingTask(TaskManager& pool, SharedPtr<Task> child, std::atomic<int>& answer)
      : pool_(pool), child_(std::move(child)), answer_(answer) {}
  void run() override { answer_.store(pool_.queueTask(std::move(child_)) ? 1 : 0); }

private:
  TaskManager& pool_;
  SharedPtr<Task> child_;
  std::atomic<int>& answer_;
};

}  // namespace

TEST(TaskManager, ATaskQueuedFromAWorkerRunsInALaterFrame) {
  Journal journal;
  std::atomic<int> answer{-1};
  withinHangGuard([&] {
    // One worker, so that the frame that hands out the parent cannot hand
    // out the child too.
    TaskManager tasks(1);
    SharedPtr<Task> parent;
    parent.reset(new QueueingTask(tasks, note(journal, "child"), answer));
    tasks.queueTask(std::move(parent));
    tasks.dispatchTasks();
    waitUntilAllIdle(tasks);
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(tasks.queuedCount(), 1u);
    tasks.dispatchTasks();
    journal.waitForRuns(1);
    journal.waitForDestroyed(1);
    waitUntilAllIdle(tasks);
    EXPECT_EQ(tasks.queuedCount(), 0u);
  });
  EXPECT_EQ(journal.ran, (std::vector<std::string>{"child"}));
}

namespace {

// Waits, while the pool shuts down, until the queue refuses `late`, then
// tries twice more.
class LateQueueingTask : public Task {
public:
  LateQueueingTask(TaskManager& pool, Journal& journal, std::vector<bool>& answers)
      : pool_(pool), journal_(journal), answers_(answers) {}
  void run() override {
    {
      std::lock_guard<std::mutex> hold(journal_.lock);
      journal_.ran.push_back("late queuer");
    }
    journal_.changed.notify_all();
    SharedPtr<Task> late = note(journal_, "late");
    // The same task each time: a queue that still takes it holds it once.
    while (pool_.queueTask(late)) std::this_thread::yield();
    answers_.push_back(false);
    answers_.push_back(pool_.queueTask(late));
    answers_.push_back(pool_.queueTask(note(journal_, "later")));
  }

private:
  TaskManager& pool_;
  Journal& journal_;
  std::vector<bool>& answers_;
};

}  // namespace

TEST(TaskManager, ATaskQueuedDuringTheShutDownIsRefusedAndSaidOnce) {
  Journal journal;
  std::vector<bool> answers;  // the worker's, read after it has been joined
  std::string said;
  withinHangGuard([&] {
    // One worker: a dispatch hands out the queuer alone, never what it
    // queues before the shut-down.
    auto tasks = std::make_unique<TaskManager>(1);
    SharedPtr<Task> queuer;
    queuer.reset(new LateQueueingTask(*tasks, journal, answers));
    tasks->queueTask(std::move(queuer));
    tasks->dispatchTasks();
    journal.waitForRuns(1);
    ::testing::internal::CaptureStderr();
    tasks.reset();  // joins the worker, which is still queueing
    said = ::testing::internal::GetCapturedStderr();
  });
  EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(said, "TaskManager: the pool is shutting down; tasks queued now are refused\n");
  EXPECT_EQ(journal.ran, (std::vector<std::string>{"late queuer"}));  // nothing queued late ran
  EXPECT_EQ(journal.destroyed, 2);  // "late" and "later", neither of them kept
}
