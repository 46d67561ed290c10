// The two layers and their systems: orders of init, update, shut-down and
// deletion, the refused duplicate, the start-up arguments, and the game
// layer ending the program on "exit" and "exit_game".
#include <gtest/gtest.h>

#include "core/Core.h"
#include "core/Exception.h"
#include "core/GameLayer.h"
#include "core/ISystem.h"
#include "core/RecordingListener.h"
#include "core/ViewLayer.h"
#include "layers/WorkDir.h"
#include "support/RunProgram.h"

using namespace Thornwick;
using Thornwick::testing::Delivery;
using Thornwick::testing::RecordingListener;

namespace {

// A system that logs each call; only the layer's own copies log deletion.
class FakeSystem : public ISystem {
 public:
  FakeSystem(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  FakeSystem(const FakeSystem& other) : ISystem(other), name(other.name), log(other.log), copy(true) {}
  ~FakeSystem() override {
    if (copy) log->push_back("delete " + name);
  }
  void init() override { log->push_back("init " + name + " of " + std::to_string(owner->systems.size())); }
  void shutdown() override { log->push_back("shutdown " + name); }
  void update() override { log->push_back("update " + name); }
  std::string getName() override { return name; }

  std::string name;
  std::vector<std::string>* log;
  bool copy = false;
};

class FakeLayer : public ILayer {
 public:
  FakeLayer(std::vector<std::string> names, std::vector<std::string>* log) : names(std::move(names)), log(log) {}
  void init() override {
    for (const std::string& n : names) {
      FakeSystem prototype(n, log);
      addSystem(prototype);
    }
    initSystems();
  }
  void shutdown() override { shutdownSystems(); }
  void update() override { updateSystems(); }
  std::string getName() override { return "Fakes"; }

  std::vector<std::string> names;
  std::vector<std::string>* log;
};

std::vector<std::string> systemNames(ILayer& layer) {
  std::vector<std::string> out;
  for (ISystem* s : layer.systems) {
    EXPECT_EQ(s->owner, &layer);
    out.push_back(s->getName());
  }
  return out;
}

RawStore startupArgs() {
  RawStore args;
  args.setI("instance", 0);
  args.setI("prev_instance", 0);
  args.setT("cmd_line", "");
  args.setI("cmd_show", 0);  // hidden: nothing to see in a test
  return args;
}

// The program's core, which the systems reach. Each test starts it with
// fresh layers and leaves it stopped and without layers.
class EngineTest : public ::testing::Test {
 protected:
  ~EngineTest() override {
    if (core.running) {
      core.requestQuit();
      core.step();
    }
    for (ILayer* layer : core.layerManager.layers) delete layer;
    core.layerManager.layers.clear();
    core.quitRequested = false;
  }

  // Adds both layers and starts; the configuration runs in the first step.
  void start() {
    const RawStore args = startupArgs();
    ViewLayer(args).addToCore(core.layerManager);
    GameLayer().addToCore(core.layerManager);
    core.startup(args);
  }

  Core& core = Core::instance();
};

}  // namespace

TEST(Layers, InitAddsEverySystemFirstThenUpdatesInOrderAndShutsDownAndDeletesInReverse) {
  std::vector<std::string> log;
  FakeLayer layer({"A", "B", "C"}, &log);
  layer.init();
  layer.update();
  EXPECT_EQ(log, (std::vector<std::string>{"init A of 3", "init B of 3", "init C of 3", "update A", "update B",
                                           "update C"}));
  log.clear();
  layer.shutdown();
  EXPECT_EQ(log, (std::vector<std::string>{"shutdown C", "shutdown B", "shutdown A", "delete C", "delete B",
                                           "delete A"}));
  EXPECT_TRUE(layer.systems.empty());
}

TEST(Layers, ASecondSystemOfANameIsRefused) {
  std::vector<std::string> log;
  FakeLayer layer({"A", "B", "A"}, &log);
  layer.init();
  EXPECT_EQ(systemNames(layer), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(log, (std::vector<std::string>{"init A of 2", "init B of 2"}));
  layer.shutdown();
}

TEST(Layers, TheViewLayerNeedsItsThreeIntStartupValues) {
  struct Case {
    const char* what;
    void (*change)(RawStore&);
  };
  const Case cases[] = {
      {"missing instance", [](RawStore& a) { a = RawStore(); a.setI("prev_instance", 0); a.setI("cmd_show", 1); }},
      {"missing cmd_show", [](RawStore& a) { a = RawStore(); a.setI("instance", 0); a.setI("prev_instance", 0); }},
      {"float cmd_show",
       [](RawStore& a) { a = RawStore(); a.setI("instance", 0); a.setI("prev_instance", 0); a.setF("cmd_show", 1.0f); }},
  };
  for (const Case& c : cases) {
    RawStore args;
    c.change(args);
    try {
      ViewLayer layer(args);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.getCode(), 0) << c.what;
      EXPECT_EQ(e.getMessage(), nullptr) << c.what;
    }
  }
  RawStore args = startupArgs();
  ViewLayer layer(args);
  EXPECT_EQ(layer.cmdShow, 0);
  EXPECT_EQ(layer.getName(), "Views");
}

TEST_F(EngineTest, TheLayersHoldTheirSystemsInOrderUntilTheQuitStep) {
  Thornwick::testing::ScopedWorkDir dir("exit_game_never_comes\n");
  start();
  ASSERT_EQ(core.layerManager.layers.size(), 2u);
  ILayer& view = *core.layerManager.layers[0];
  ILayer& game = *core.layerManager.layers[1];
  EXPECT_EQ(view.getName(), "Views");
  EXPECT_EQ(game.getName(), "GameLogic");
  EXPECT_EQ(systemNames(view), (std::vector<std::string>{"Window", "Input", "Graphics", "Sound"}));
  EXPECT_EQ(systemNames(game), (std::vector<std::string>{"Physics", "UserInterface", "Factory"}));
  core.step();
  core.requestQuit();
  core.step();
  EXPECT_FALSE(core.running);
  EXPECT_TRUE(view.systems.empty());
  EXPECT_TRUE(game.systems.empty());
}

TEST_F(EngineTest, TheConfigurationsExitEndsTheLoopAtTheNextFrame) {
  Thornwick::testing::ScopedWorkDir dir("exit\n");
  // "core_startup" reaches the game layer even when a subscriber before it
  // consumes it; a listener after it sees whether "exit" was taken.
  std::vector<Delivery> log;
  RecordingListener first("first", &log);
  first.consume = true;
  first.join(core.eventHandler, {"core_startup"});
  RecordingListener last("last", &log);
  last.join(core.eventHandler, {"zz_last"});
  start();
  const uint32_t startFrame = core.frameNumber;
  EXPECT_TRUE(core.running);
  core.step();  // runs the configuration's "exit"
  EXPECT_TRUE(core.running);
  EXPECT_TRUE(core.quitRequested);
  core.step();  // the quit step
  EXPECT_FALSE(core.running);
  EXPECT_EQ(core.frameNumber, startFrame + 1);  // the quit step is no frame
  for (const Delivery& d : log) {
    if (d.who != "last") continue;
    EXPECT_NE(d.name, "cmd:exit") << "the line was not taken";
  }
  EXPECT_EQ(log.front().who + ":" + log.front().name, "first:core_startup");
}

TEST_F(EngineTest, ExitGameEndsTheLoopAtTheNextFrame) {
  Thornwick::testing::ScopedWorkDir dir("");
  start();
  core.step();
  core.eventHandler.send("exit_game", 0);
  EXPECT_FALSE(core.quitRequested);
  core.step();  // delivers it
  EXPECT_TRUE(core.quitRequested);
  EXPECT_TRUE(core.running);
  core.step();
  EXPECT_FALSE(core.running);
}

TEST_F(EngineTest, TheGameLayerAnswersOnlyItsOwnMessagesAndCommand) {
  GameLayer layer;
  RawStore none;
  EXPECT_FALSE(layer.handleMessage("focus_lost", none, 0, 0.0f));
  EXPECT_FALSE(layer.handleCommand("exit_game", {"exit_game"}));
  EXPECT_FALSE(layer.handleCommand("exits", {"exits"}));
  EXPECT_FALSE(core.quitRequested);
  EXPECT_TRUE(layer.handleCommand("exit", {"exit", "now"}));
  EXPECT_TRUE(core.quitRequested);
}

// After the fatal box the core shuts the still-started layers down on the way
// out, when the process's other static objects are already gone; the systems
// must not reach any of them, or the exit becomes a crash.
TEST(Layers, TheGamesLayersStillStartedAtAFatalErrorShutDownAndTheProcessEndsWith255) {
  Thornwick::testing::ScopedWorkDir dir("");
  const Thornwick::testing::ProgramRun run = Thornwick::testing::runProgram(
      std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null OSTREL_NO_MODAL_BOX=1 ") +
      OSTREL_FATAL_GAME_DRIVER + " 2>&1");
  EXPECT_EQ(run.status, 255) << run.out;
  EXPECT_NE(run.out.find("Error 1011: An unknown error occurred.\n\nAdditional Information:\nlost\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("runtime error"), std::string::npos) << run.out;
}
