#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingListener.h"
#include "core/Core.h"
#include "core/Exception.h"
#include "core/ILayer.h"
#include "core/PrintListener.h"
#include "core/ScriptHost.h"
#include "support/FakeClock.h"

using namespace Thornwick;
using namespace Thornwick::testing;
using Strings = std::vector<std::string>;

namespace {

// A layer that writes what happens to it into a shared journal and can run
// a piece of code in a given frame.
class JournalLayer : public ILayer {
public:
  JournalLayer(std::string name, Core& core, Strings& journal) : name(std::move(name)), core(core), journal(journal) {}
  ~JournalLayer() override { journal.push_back("delete " + name); }
  void init() override {
    journal.push_back("init " + name);
    if (onInit) onInit();
  }
  void shutdown() override {
    journal.push_back("shutdown " + name);
    if (onShutdown) onShutdown();
  }
  void update() override {
    journal.push_back("update " + name + " " + std::to_string(core.frameNumber));
    if (onUpdate) onUpdate();
  }
  std::string getName() override { return name; }

  std::string name;
  Core& core;
  Strings& journal;
  std::function<void()> onInit, onUpdate, onShutdown;
};

Strings withPrefix(const Strings& all, const std::string& prefix) {
  Strings out;
  for (const std::string& s : all)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

}  // namespace

TEST(Core, StartsWithEverythingClearAndTheTableFree) {
  Core core;
  EXPECT_FALSE(core.running);
  EXPECT_FALSE(core.quitRequested);
  EXPECT_FALSE(core.gamePaused);
  EXPECT_FALSE(core.levelLoaded);
  EXPECT_EQ(core.frameNumber, 0u);
  EXPECT_EQ(core.frameCount, 0u);
  EXPECT_EQ(core.nextTypeId, 0u);
  EXPECT_EQ(core.frameTimeCap, 0.0f);
  EXPECT_FALSE(core.layerManager.started);
  EXPECT_EQ(core.scriptVM, nullptr);  // no script library in this test
  EXPECT_EQ(core.eventHandler.listeners.id, 0);
}

TEST(Core, StartupInitialisesLayersThenAnnouncesWithFrameZero) {
  Strings journal;  // outlives the core, whose layers write to it
  Core core;
  std::vector<Delivery> log;
  RecordingListener watcher("w", &log);
  watcher.join(core.eventHandler, {"startup_info", "core_startup", "from_init"});
  watcher.consume = true;  // flags 0x28: the others still receive them
  RecordingListener second("s", &log);
  second.join(core.eventHandler, {"core_startup"});

  auto* view = new JournalLayer("Views", core, journal);
  auto* game = new JournalLayer("GameLogic", core, journal);
  view->onInit = [&] { core.eventHandler.send("from_init", 0); };
  core.layerManager.add(view);
  core.layerManager.add(game);

  RawStore args;
  args.setI("instance", 0);
  args.setT("cmd_line", "a b");
  core.startup(args);
  EXPECT_TRUE(core.running);
  EXPECT_TRUE(core.layerManager.started);
  EXPECT_EQ(core.eventHandler.listeners.id, 1);
  EXPECT_EQ(journal, (Strings{"init Views", "init GameLogic"}));
  EXPECT_EQ(trace(log), (Strings{"w:startup_info", "w:core_startup", "s:core_startup"}));
  EXPECT_EQ(log[0].flags, 0x28);
  EXPECT_EQ(log[0].sendTime, 0.0f);
  EXPECT_EQ(watcher.lastArgs.hasData(), false);  // the last one, "core_startup", has none
  // The tracer listens to every message.
  EXPECT_EQ(printListener.owner, &core.eventHandler);
  EXPECT_EQ(core.eventHandler.allMessages.size(), 1u);

  log.clear();
  core.step();
  EXPECT_EQ(core.frameNumber, 1u);  // the first frame is 1
  ASSERT_EQ(trace(log), (Strings{"w:from_init"}));
  EXPECT_EQ(log[0].sendTime, 0.0f);  // sent during start-up
  EXPECT_EQ(withPrefix(journal, "update"), (Strings{"update Views 1", "update GameLogic 1"}));
}

TEST(Core, StartupInfoCarriesTheArguments) {
  Core core;
  std::vector<Delivery> log;
  RecordingListener watcher("w", &log);
  watcher.join(core.eventHandler, {"startup_info"});
  RawStore args;
  args.setT("cmd_line", "x y");
  core.startup(args);
  EXPECT_EQ(watcher.lastArgs.getT("cmd_line"), "x y");
}

TEST(Core, RequestQuitTwiceSendsTwiceAndShutsDownOnce) {
  Strings journal;  // outlives the core, whose layers write to it
  Core core;
  std::vector<Delivery> log;
  core.layerManager.add(new JournalLayer("A", core, journal));
  core.layerManager.add(new JournalLayer("B", core, journal));
  RecordingListener watcher("w", &log);
  watcher.join(core.eventHandler, {"core_shutdown", "queued"});
  core.startup(RawStore());
  core.step();
  log.clear();

  core.eventHandler.send("queued", 0);  // due now, but dropped by the shut-down
  core.requestQuit();
  core.requestQuit();
  EXPECT_EQ(trace(log), (Strings{"w:core_shutdown", "w:core_shutdown"}));
  EXPECT_EQ(log[0].flags, 0x28);
  EXPECT_TRUE(core.running);  // until the next step

  journal.clear();
  core.step();  // the shut-down step
  EXPECT_FALSE(core.running);
  EXPECT_TRUE(core.quitRequested);
  EXPECT_FALSE(core.layerManager.started);
  EXPECT_EQ(journal, (Strings{"shutdown B", "shutdown A"}));
  EXPECT_EQ(core.frameNumber, 1u);  // the shut-down step is no frame
  EXPECT_TRUE(core.eventHandler.queue.empty());
  EXPECT_EQ(watcher.owner, nullptr);  // every listener unregistered
  EXPECT_EQ(core.eventHandler.listeners.id, 0);

  core.step();  // no longer running: nothing
  EXPECT_EQ(trace(log), (Strings{"w:core_shutdown", "w:core_shutdown"}));
  EXPECT_EQ(journal, (Strings{"shutdown B", "shutdown A"}));
}

TEST(Core, TheMainLoopEndsCleanlyWhenQuitIsRequested) {
  Strings journal;  // outlives the core, whose layers write to it
  Core core;
  auto* game = new JournalLayer("GameLogic", core, journal);
  game->onUpdate = [&] {
    if (core.frameNumber == 3) core.requestQuit();
  };
  core.layerManager.add(game);
  core.startup(RawStore());
  int steps = 0;
  while (core.running) {
    core.step();
    ASSERT_LT(++steps, 100);
  }
  EXPECT_EQ(steps, 4);  // three frames and the shut-down step
  EXPECT_EQ(journal, (Strings{"init GameLogic", "update GameLogic 1", "update GameLogic 2", "update GameLogic 3",
                              "shutdown GameLogic"}));
}

TEST(Core, AQuitAskedForByAFramesMessagesUpdatesAndDrawsNothingMore) {
  // A menu's Quit or the console's "exit" reaches the game as a message: the
  // frame that delivers it runs no layer (no frame is drawn for nobody), and
  // the next step shuts down, as always.
  Strings journal;
  Core core;
  std::vector<Delivery> log;
  RecordingListener quitter("q", &log);
  quitter.onMessage = [&](const std::string&) { core.requestQuit(); };
  core.layerManager.add(new JournalLayer("View", core, journal));
  core.layerManager.add(new JournalLayer("GameLogic", core, journal));
  core.startup(RawStore());
  quitter.join(core.eventHandler, {"exit_game"});
  core.step();
  core.eventHandler.send("exit_game", 0);
  core.step();  // delivers it
  EXPECT_TRUE(core.running);
  core.step();  // the shut-down step
  EXPECT_FALSE(core.running);
  EXPECT_EQ(journal, (Strings{"init View", "init GameLogic", "update View 1", "update GameLogic 1", "shutdown GameLogic",
                              "shutdown View"}));
}

TEST(Core, FrameNumberIsTheLow32BitsOfTheFrameCount) {
  Core core;
  core.startup(RawStore());
  core.frameCount = 0xFFFFFFFFull;
  core.step();
  EXPECT_EQ(core.frameCount, 0x100000000ull);
  EXPECT_EQ(core.frameNumber, 0u);
}

TEST(Core, AFrameTimeCapSleepsTheRestOfTheFrame) {
  FakeClock clock;
  clock.stepPerRead = 1000;
  Core core;
  core.startup(RawStore());
  core.frameTimeCap = 0.02f;
  core.step();
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], 17u);  // 90 % of about 0.02 s, in whole milliseconds
  core.frameTimeCap = 0.0f;
  core.step();
  EXPECT_EQ(clock.sleeps.size(), 1u);
}

namespace {

// A stand-in for the script library: it records when the machine opens and
// closes, and when the bindings are registered, in one journal.
Strings* hostJournal = nullptr;
int fakeMachine;

ScriptHost recordingHost() {
  ScriptHost host;
  host.open = [] {
    if (hostJournal) hostJournal->push_back("open");
    return reinterpret_cast<ScriptVM*>(&fakeMachine);
  };
  host.close = [](ScriptVM*) {
    if (hostJournal) hostJournal->push_back("close");
  };
  host.registerScriptBindings = [] {
    if (hostJournal) hostJournal->push_back("bindings");
  };
  return host;
}

struct HostScope {
  explicit HostScope(Strings& journal) {
    hostJournal = &journal;
    installScriptHost(recordingHost());
  }
  ~HostScope() {
    installScriptHost(ScriptHost{});
    hostJournal = nullptr;
  }
};

}  // namespace

TEST(Core, OpensTheScriptMachineWhenBuiltAndBindsAtStartup) {
  Strings journal;
  HostScope scope(journal);
  journal.clear();  // installing opened the program's own core's machine
  {
    Core core;
    EXPECT_EQ(core.scriptVM, reinterpret_cast<ScriptVM*>(&fakeMachine));
    core.layerManager.add(new JournalLayer("A", core, journal));
    core.startup(RawStore());
    core.requestQuit();
    core.step();
  }
  EXPECT_EQ(journal, (Strings{"open", "bindings", "init A", "shutdown A", "close", "delete A"}));
}

TEST(Core, LayersStillStartedAtDestructionShutDownBeforeTheMachineCloses) {
  Strings journal;
  HostScope scope(journal);
  journal.clear();
  {
    Core core;
    core.layerManager.add(new JournalLayer("A", core, journal));
    core.layerManager.add(new JournalLayer("B", core, journal));
    core.startup(RawStore());
    core.step();
    journal.clear();
    // The fatal box ends the process here: no shut-down step.
  }
  EXPECT_EQ(journal, (Strings{"shutdown B", "shutdown A", "close", "delete A", "delete B"}));
}

TEST(Core, AFailingLayerShutdownAtDestructionDoesNotEscape) {
  Strings journal;
  {
    Core core;
    auto* layer = new JournalLayer("A", core, journal);
    layer->onShutdown = [] { throw Exception(0); };
    core.layerManager.add(layer);
    core.startup(RawStore());
  }
  EXPECT_EQ(journal, (Strings{"init A", "shutdown A", "delete A"}));
}

TEST(Core, InstanceIsOneCoreAndTheEnginePointerNamesIt) {
  EXPECT_EQ(&Core::instance(), &Core::instance());
  EXPECT_EQ(gEngine, &Core::instance());
}

namespace {

// A router at a given frame with a console listener and a tracer that
// listens to every message.
struct TraceBench {
  TraceBench(PrintListener::TracingQuery on, uint32_t frameNumber, std::initializer_list<const char*> consoleNames)
      : tracer(on), frame(frameNumber) {
    router.useFrameCounter(&frame);
    console.join(router, consoleNames);
    router.registerListener(tracer);
    router.subscribe(tracer.handle, EventHandler::kAllMessages);
  }
  PrintListener tracer;
  uint32_t frame;
  EventHandler router;
  std::vector<Delivery> log;
  RecordingListener console{"console", &log};
};

}  // namespace

TEST(PrintListener, TracesMessagesWhileSwitchedOn) {
  static bool on = false;
  TraceBench bench([] { return on; }, 60, {"con_print"});
  EventHandler& router = bench.router;
  router.subscribe(bench.tracer.handle, "hello");  // by name too: it traces once per list it is in

  RawStore args;
  args.setI("n", 1);
  router.sendImmediate("hello", 0);
  EXPECT_TRUE(router.queue.empty());  // off: nothing

  on = true;
  router.sendImmediateWith("hello", 0, args);
  router.sendImmediate("bare", 0);  // nobody subscribed by name: the tracer sees nothing
  router.update();
  ASSERT_EQ(trace(bench.log), (Strings{"console:con_print", "console:con_print"}));
  EXPECT_EQ(bench.log[0].flags, 4);
  EXPECT_EQ(bench.console.lastArgs.getT("message"), "Message hello sent [arguments provided] (at 1)");
  on = false;
}

TEST(PrintListener, NoArgumentsAndFractionalTimes) {
  TraceBench bench([] { return true; }, 7, {"con_print", "ping"});
  bench.router.sendImmediate("ping", 0);
  bench.router.update();  // the tracer does not trace its own "con_print"
  ASSERT_EQ(trace(bench.log), (Strings{"console:ping", "console:con_print"}));
  EXPECT_EQ(bench.console.lastArgs.getT("message"), "Message ping sent [no arguments] (at 0.116667)");
}
