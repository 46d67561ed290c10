// The configuration file at start-up: its lines, queued on "core_startup",
// run in the first frame against their takers. It starts the process's one
// core, so it runs in a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convars/ConVarSaver.h"
#include "convars/TempDir.h"
#include "core/CfgFile.h"
#include "core/ConVars.h"
#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/ILayer.h"
#include "core/RawStore.h"

namespace Thornwick {
namespace {

// Stand-in for the game layer: on "core_startup" it queues the lines of the
// configuration file, as the game does.
class StartupLayer : public ILayer, public IListener {
 public:
  explicit StartupLayer(std::string file) : file(std::move(file)) {}
  void init() override {
    EventHandler& router = Core::instance().eventHandler;
    router.registerListener(*this);
    router.subscribe(handle, "core_startup");
  }
  void shutdown() override {}
  void update() override {}
  std::string getName() override { return "GameLogic"; }
  bool handleMessage(const std::string& name, const RawStore&, uint8_t, float) override {
    if (name != "core_startup") return false;
    CfgFile(file).queueCommands();
    return true;
  }
  std::string file;
};

// Records the lines it is offered (with the frame) and the console output it
// sees, taking the lines whose command word it knows.
class LineTaker : public IListener {
 public:
  LineTaker(const char* subscription, std::vector<std::string> commands)
      : commands(std::move(commands)) {
    EventHandler& router = Core::instance().eventHandler;
    router.registerListener(*this);
    router.subscribe(handle, subscription);
  }
  bool handleMessage(const std::string& name, const RawStore& args, uint8_t, float) override {
    if (name == "con_print") printed.push_back(args.getT("message"));
    return false;
  }
  bool handleCommand(const std::string& command, const std::vector<std::string>& words) override {
    std::string line = words[0];
    for (size_t i = 1; i < words.size(); ++i) line += " " + words[i];
    line = std::to_string(Core::instance().frameNumber) + ": " + line;
    const bool takes = std::find(commands.begin(), commands.end(), command) != commands.end();
    if (takes || commands.empty()) seen.push_back(line);
    return takes;
  }
  std::vector<std::string> commands;
  std::vector<std::string> seen;     // lines taken; for a taker of none, lines offered
  std::vector<std::string> printed;  // console output
};

// The lines queued at start-up run in frame 1, taker by taker in the order
// of the takers' subscription names: the stand-in for the input commands
// ("bind") takes its two lines first, then "con_lines"; a listener under
// "d_probe" is offered only what is still pending when the walk reaches it;
// the variables after it take the rest. Nothing is left unknown.
TEST(CfgFile, TheFirstFrameRunsTheLinesInTheOrderOfTheirTakers) {
  Core& core = Core::instance();
  if (core.frameNumber != 0) GTEST_SKIP() << "this process is past its first frame";
  testing::ConVarSaver saved;
  testing::TempDir dir;
  const std::string file = dir.write("assets/userconfig.cfg",
                                     "\r\n"
                                     "bind INPUT_KB_GRAVE con_toggle\r\n"
                                     "   fov 1.0  \r\n"
                                     "\tcon_lines 30   \r\n"
                                     "\r\n"
                                     "event startupComplete\r\n"
                                     "max_fps 30\xFFwireframe 1\r\n"
                                     "print_input_events 1");
  core.layerManager.add(new StartupLayer((dir.path / "assets").string() + "\\userconfig.cfg"));
  LineTaker input("bind", {"bind", "event"});
  LineTaker probe("d_probe", {});
  LineTaker console("con_print", {});

  RawStore args;
  core.startup(args);
  EXPECT_EQ(core.eventHandler.pendingCommands.size(), 7u);
  EXPECT_FLOAT_EQ(fov.getFloat(), 0.75f);  // nothing runs before the first frame
  EXPECT_EQ(con_lines.getUnsigned(), 24u);

  core.step();
  EXPECT_EQ(input.seen, (std::vector<std::string>{"1: bind INPUT_KB_GRAVE con_toggle",
                                                  "1: event startupComplete"}));
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"1: fov 1.0", "1: max_fps 30", "1: wireframe 1",
                                                  "1: print_input_events 1"}));
  EXPECT_FLOAT_EQ(fov.getFloat(), 1.0f);
  EXPECT_EQ(con_lines.getUnsigned(), 30u);
  EXPECT_EQ(max_fps.getInt(), 30);
  EXPECT_TRUE(wireframe.getBool());
  EXPECT_TRUE(print_input_events.getBool());
  EXPECT_TRUE(core.eventHandler.pendingCommands.empty());

  core.step();  // no line was answered: no usage, no error, no unknown command
  EXPECT_EQ(console.printed, std::vector<std::string>{});
}

}  // namespace
}  // namespace Thornwick
