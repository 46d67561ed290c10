// The configuration file: which console lines a file gives, and that they
// run against their takers in the first frame.
#include "core/CfgFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/ConVars.h"
#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/Exception.h"
#include "core/ILayer.h"
#include "core/RawStore.h"
#include "core/StartupLog.h"
#include "ConVarSaver.h"

namespace Thornwick {
namespace {

namespace fs = std::filesystem;

// A folder of its own per test (CTest runs tests side by side).
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    path = fs::temp_directory_path() / ("ostrel_cfg_" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) const {
    fs::path file = path / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  fs::path path;
};

std::string readWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FileCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(CfgFile, ReadsTheLinesOfAFile) {
  const std::vector<FileCase> cases = {
      {"blank lines and blanks around the words", "\n\n   \nfov 1.0  \n\tcon_lines 30\n",
       {"fov 1.0", "con_lines 30"}},
      {"the same with CR LF line ends", "\r\n\r\n   \r\nfov 1.0  \r\n\tcon_lines 30\r\n",
       {"fov 1.0", "con_lines 30"}},
      {"a last line without a line feed", "bind INPUT_KB_F1 con_toggle\r\nevent startupComplete",
       {"bind INPUT_KB_F1 con_toggle", "event startupComplete"}},
      {"a 0xFF byte splits a line", "max_fps 30\xFFwireframe 1\r\n", {"max_fps 30", "wireframe 1"}},
      {"a 0xFF byte after blanks ends the line at the blanks", "fov 0.9 \t\xFF\n", {"fov 0.9"}},
      {"blanks inside a line stay", "con_lines  30\n", {"con_lines  30"}},
      {"an empty file", "", {}},
      {"blanks only", " \t\n\r\n  \n", {}},
  };
  TempDir dir;
  for (const FileCase& c : cases) {
    const std::string file = dir.write("case.cfg", c.bytes);
    EXPECT_EQ(CfgFile(file).getLines(), c.lines) << c.label;
  }
}

TEST(CfgFile, OpensBackslashPaths) {
  TempDir dir;
  dir.write("assets/userconfig.cfg", "fov 1.0\n");
  const std::string path = (dir.path / "assets").string() + "\\userconfig.cfg";
  EXPECT_EQ(CfgFile(path).getLines(), std::vector<std::string>{"fov 1.0"});
}

TEST(CfgFile, AMissingFileGivesNoLinesAndSaysSoOnce) {
  TempDir dir;
  const std::string path = (dir.path / "assets").string() + "\\userconfig.cfg";
  ::testing::internal::CaptureStderr();
  CfgFile file(path);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(file.getLines().empty());
  EXPECT_EQ(said, "Configuration file not found or unreadable: " + path + "\n");
}

TEST(CfgFile, AnEmptyNameThrowsBeforeOpeningAnything) {
  ::testing::internal::CaptureStderr();
  try {
    CfgFile file("");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.getMessage(), "Can not instantiate CfgFile with empty file name!");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The start-up log follows the compiled-in "write_log"; here the test stands
// in for a non-zero default by storing the texts before opening.
TEST(StartupLog, OpensAndEmptiesTheNamedFileOnlyWhenAsked) {
  TempDir dir;
  const std::string log = dir.write("run.log", "old contents\n");
  testing::ConVarSaver saved;

  log_file.setValue(log);
  write_log.setValue("0");
  openLogFile();
  EXPECT_FALSE(DebugLog.is_open());
  EXPECT_EQ(readWhole(log), "old contents\n");

  write_log.setValue("1");
  openLogFile();
  EXPECT_TRUE(DebugLog.is_open());
  EXPECT_EQ(readWhole(log), "");
  DebugLog.close();

  // A file that cannot be made leaves the stream failed, and nothing is said.
  log_file.setValue((dir.path / "no such folder" / "run.log").string());
  ::testing::internal::CaptureStderr();
  openLogFile();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(DebugLog.is_open());
  DebugLog.clear();
}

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
  TempDir dir;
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
