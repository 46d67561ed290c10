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

TEST(CfgFile, AMissingFileGivesNoLinesAndSaysSoOnce) {
  testing::TempDir dir;
  const std::string path = (dir.path / "assets").string() + "\\userconfig.cfg";
  ::testing::internal::CaptureStderr();
  CfgFile file(path);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(file.getLines().empty());
  EXPECT_EQ(said, "Configuration file not found or unreadable: " + path + "\n");
}

// A folder where the file should be cannot be read: it is reported like a
// missing file, never thrown out of the reader.
TEST(CfgFile, AFolderInPlaceOfTheFileIsUnreadableNotAFault) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path / "assets" / "userconfig.cfg");
  const std::string path = (dir.path / "assets").string() + "\\userconfig.cfg";
  ::testing::internal::CaptureStderr();
  std::vector<std::string> lines{"unset"};
  EXPECT_NO_THROW(lines = CfgFile(path).getLines());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Configuration file not found or unreadable: " + path + "\n");
  EXPECT_TRUE(lines.empty());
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
