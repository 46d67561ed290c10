// The configuration file: which console lines a file gives; and the
// start-up log.
#include "core/CfgFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ConVars.h"
#include "core/Exception.h"
#include "core/StartupLog.h"
#include "convars/ConVarSaver.h"
#include "convars/TempDir.h"

namespace Thornwick {
namespace {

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
      // Found by the configuration fuzz target: each was stored as an empty line.
      {"a line starting with a 0xFF byte", "\xFF""fov 0.9\n\xFF\n", {"fov 0.9"}},
      {"0xFF bytes after blanks", "  \xFF \xFF\xFFmax_fps 30", {"max_fps 30"}},
      {"blanks inside a line stay", "con_lines  30\n", {"con_lines  30"}},
      {"an empty file", "", {}},
      {"blanks only", " \t\n\r\n  \n", {}},
  };
  testing::TempDir dir;
  for (const FileCase& c : cases) {
    const std::string file = dir.write("case.cfg", c.bytes);
    EXPECT_EQ(CfgFile(file).getLines(), c.lines) << c.label;
  }
}

TEST(CfgFile, OpensBackslashPaths) {
  testing::TempDir dir;
  dir.write("assets/userconfig.cfg", "fov 1.0\n");
  const std::string path = (dir.path / "assets").string() + "\\userconfig.cfg";
  EXPECT_EQ(CfgFile(path).getLines(), std::vector<std::string>{"fov 1.0"});
}

// A file that cannot be read gives no lines and says nothing itself: its
// reason goes into the one line that says the game cannot start (below).
TEST(CfgFile, AFileThatCannotBeReadGivesNoLinesAndKeepsWhy) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path / "folder" / "userconfig.cfg");
  std::filesystem::resize_file(dir.write("huge/userconfig.cfg", ""), (1u << 20) + 1);
  const struct {
    const char* folder;
    const char* why;
  } cases[] = {
      {"missing", "it is missing"},
      {"folder", "it is a folder, not a file"},  // never thrown out of the reader
      {"huge", "it is too large (1048577 bytes; a file of its kind holds at most 1 MB)"},
  };
  for (const auto& c : cases) {
    const std::string path = (dir.path / c.folder).string() + "\\userconfig.cfg";
    ::testing::internal::CaptureStderr();
    std::vector<std::string> lines{"unset"};
    std::string why;
    EXPECT_NO_THROW({
      CfgFile file(path);
      lines = file.getLines();
      why = file.readError();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(lines.empty()) << c.folder;
    EXPECT_EQ(why, c.why);
  }
}

// Without its line "event startupComplete" the game would wait for ever; the
// file says so in one line that names it.
TEST(CfgFile, SaysWhenItCannotStartTheGame) {
  testing::TempDir dir;
  const std::string name = (dir.path / "cfg").string();
  const struct {
    std::string bytes;  // null: no file
    std::string problem;
  } cases[] = {
      {"bind INPUT_KB_Q exit_game\r\nevent startupComplete\r\n", ""},
      {"event startupComplete now", ""},  // the command takes the second word
      {"", ": no line says \"event startupComplete\", and without it the game cannot start"},
      {"bind INPUT_KB_Q exit_game\r\nevent create\r\n",
       ": no line says \"event startupComplete\", and without it the game cannot start"},
      {"event  startupComplete\n", ": no line says \"event startupComplete\", and without it the game cannot start"},
      {"event startupcomplete\n", ": no line says \"event startupComplete\", and without it the game cannot start"},
      {"#event startupComplete\n", ": no line says \"event startupComplete\", and without it the game cannot start"},
  };
  for (const auto& c : cases) {
    dir.write("cfg", c.bytes);
    const std::string expected = c.problem.empty() ? "" : "Configuration file \"" + name + "\"" + c.problem;
    EXPECT_EQ(CfgFile(name).startupProblem(), expected) << c.bytes;
  }
  EXPECT_EQ(CfgFile(name + ".missing").startupProblem(),
            "Configuration file \"" + name + ".missing\": it is missing; without its line \"event startupComplete\" "
            "the game cannot start");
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
  testing::TempDir dir;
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

}  // namespace
}  // namespace Thornwick
