#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/CrashDumpWatcher.h"
#include "support/RunProgram.h"

using namespace Thornwick;
using Thornwick::testing::ProgramRun;
using Thornwick::testing::runProgram;
namespace fs = std::filesystem;

TEST(CrashDumpName, ExecutableNameAndUtcTimeWithoutLeadingZeros) {
  struct Row {
    const char* base;
    crash::UtcTime at;
    const char* name;
  } rows[] = {
      {"Farrowdale", {2013, 1, 2, 3, 4, 5}, "Farrowdale__2013_1_2__3_4_5.dmp"},
      {"quarrymoor", {2026, 12, 31, 23, 59, 59}, "quarrymoor__2026_12_31__23_59_59.dmp"},
      {"quarrymoor", {2000, 10, 10, 0, 0, 0}, "quarrymoor__2000_10_10__0_0_0.dmp"},
  };
  for (const Row& r : rows) EXPECT_EQ(CrashDumpWatcher::makeDumpFileName(r.base, r.at), r.name);
}

TEST(CrashDumpName, BaseNameIsTheFileNameCutAtItsFirstDot) {
  struct Row {
    const char* path;
    const char* base;
  } rows[] = {
      {"/usr/games/quarrymoor", "quarrymoor"},  {"C:\\Games\\Farrowdale.exe", "Farrowdale"},
      {"/opt/a.b/c.tar.gz", "c"},               {"plain", "plain"},
      {"/trailing/", ""},                       {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(CrashDumpWatcher::dumpBaseName(r.path), r.base) << r.path;
}

namespace {

// A fresh folder for one run of the crash program, removed afterwards.
class CrashRun : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrel_crash_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProgramRun run(const std::string& mode) {
    before_ = std::time(nullptr);
    // exec: the shell would report the signal on the output otherwise.
    // AddressSanitizer would take the deliberate fault after the dump is
    // written (it is the handler installed before ours) and report it; the
    // program keeps the sanitizers for everything else.
    ProgramRun result = runProgram("cd " + dir_.string() +
                                   " && exec env OSTREL_NO_MODAL_BOX=1 ASAN_OPTIONS=\"$ASAN_OPTIONS:handle_segv=0\" " +
                                   OSTREL_CRASH_DRIVER + " " + mode + " 2>&1");
    after_ = std::time(nullptr);
    return result;
  }

  std::vector<fs::path> files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path());
    return found;
  }

  // The one dump of the run: its name says this program and a UTC time
  // between the start and the end of the run.
  std::string theDump() {
    std::vector<fs::path> found = files();
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1) return {};
    std::string name = found[0].filename().string();
    std::smatch m;
    std::regex pattern(R"(crash_driver__(\d{4})_([1-9]\d?)_([1-9]\d?)__(0|[1-9]\d?)_(0|[1-9]\d?)_(0|[1-9]\d?)\.dmp)");
    EXPECT_TRUE(std::regex_match(name, m, pattern)) << name;
    if (m.empty()) return {};
    std::tm parts{};
    parts.tm_year = std::stoi(m[1]) - 1900;
    parts.tm_mon = std::stoi(m[2]) - 1;
    parts.tm_mday = std::stoi(m[3]);
    parts.tm_hour = std::stoi(m[4]);
    parts.tm_min = std::stoi(m[5]);
    parts.tm_sec = std::stoi(m[6]);
    std::time_t stamp = timegm(&parts);
    // The name is made when the program starts, within the run.
    EXPECT_GE(stamp, before_) << name;
    EXPECT_LE(stamp, after_) << name;
    std::ifstream in(found[0]);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  std::time_t before_ = 0, after_ = 0;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line that starts with `key` + " ", without the key; "(none)" when absent.
std::string field(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  }
  return "(none)";
}

// Checks the dump's sections and their counts; returns the backtrace lines.
std::vector<std::string> checkSections(const std::vector<std::string>& lines) {
  std::vector<std::string> frames;
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return frames;
  EXPECT_EQ(lines.front(), "OSTREL CRASH DUMP 1");
  EXPECT_EQ(lines.back(), "end");
  size_t i = 0;
  auto count = [&](const std::string& key) -> size_t {
    while (i < lines.size() && lines[i].rfind(key + " ", 0) != 0) ++i;
    EXPECT_LT(i, lines.size()) << key;
    if (i >= lines.size()) return 0;
    std::string rest = lines[i].substr(key.size() + 1);
    if (key == "stack") rest = rest.substr(rest.find(' ') + 1);
    ++i;
    return std::stoul(rest);
  };
  size_t registers = count("registers");
  EXPECT_GE(registers, 2u);
  for (size_t k = 0; k < registers && i < lines.size(); ++k, ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"([a-z0-9]+ 0x[0-9a-f]{16})"))) << lines[i];
  }
  size_t frameCount = count("backtrace");
  EXPECT_GE(frameCount, 1u);
  for (size_t k = 0; k < frameCount && i < lines.size(); ++k, ++i) frames.push_back(lines[i]);
  size_t stackBytes = count("stack");
  EXPECT_GT(stackBytes, 0u);
  EXPECT_LE(stackBytes, 16u * 1024);
  for (size_t k = 0; k < (stackBytes + 15) / 16 && i < lines.size(); ++k, ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(0x[0-9a-f]{16} [0-9a-f]{2,32})"))) << lines[i];
  }
  size_t modules = count("modules");
  EXPECT_GE(modules, 1u);
  EXPECT_EQ(i + modules + 1, lines.size());  // the modules, then "end"
  return frames;
}

bool mentions(const std::vector<std::string>& lines, const std::string& what) {
  for (const std::string& line : lines) {
    if (line.find(what) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST_F(CrashRun, NormalExitWritesNothingAndShowsNothing) {
  ProgramRun result = run("exit");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(files().empty());
}

TEST_F(CrashRun, AccessViolationLeavesADumpOfTheFault) {
  ProgramRun result = run("segv");
  EXPECT_EQ(result.status, -1);  // ended by the signal, as the system ends it
  EXPECT_EQ(result.out, std::string(kCrashBoxText) + "\n");  // no sanitizer report either
  std::vector<std::string> lines = linesOf(theDump());
  EXPECT_EQ(field(lines, "signal"), "11 SIGSEGV");
  EXPECT_EQ(field(lines, "code"), "1");  // SEGV_MAPERR: nothing is mapped there
  EXPECT_EQ(field(lines, "address"), "0x0000000000000010");
  EXPECT_EQ(field(lines, "thread"), field(lines, "main_thread"));
  EXPECT_TRUE(std::regex_match(field(lines, "process"), std::regex("[1-9][0-9]*")));
  EXPECT_NE(field(lines, "executable").find("crash_driver"), std::string::npos);
  std::vector<std::string> frames = checkSections(lines);
  EXPECT_TRUE(mentions(frames, "writeToLowAddress")) << "the faulting function is in the backtrace";
  EXPECT_TRUE(mentions(lines, "r-xp")) << "the code mappings are listed";
#if defined(__x86_64__)
  EXPECT_NE(field(lines, "rip"), "(none)");
  EXPECT_NE(field(lines, "rsp"), "(none)");
  EXPECT_EQ(field(lines, "stack").substr(0, 18), field(lines, "rsp"));
#endif
}

TEST_F(CrashRun, ACrashOnAnotherThreadNamesThatThread) {
  ProgramRun result = run("thread");
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.out, std::string(kCrashBoxText) + "\n");
  std::vector<std::string> lines = linesOf(theDump());
  EXPECT_EQ(field(lines, "signal"), "11 SIGSEGV");
  EXPECT_EQ(field(lines, "address"), "0x0000000000000010");
  EXPECT_NE(field(lines, "thread"), field(lines, "main_thread"));
  std::vector<std::string> frames = checkSections(lines);
  EXPECT_TRUE(mentions(frames, "writeToLowAddress"));
}

TEST_F(CrashRun, AStackOverflowStillLeavesADump) {
  // The handler runs on a stack of its own, so a thread that has used all of
  // its stack still gets its dump.
  ProgramRun result = run("overflow");
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.out, std::string(kCrashBoxText) + "\n");
  std::vector<std::string> lines = linesOf(theDump());
  EXPECT_EQ(field(lines, "signal"), "11 SIGSEGV");
  std::vector<std::string> frames = checkSections(lines);
  EXPECT_TRUE(mentions(frames, "recurseForever"));
}

TEST_F(CrashRun, AnExceptionNobodyCatchesLeavesADump) {
  ProgramRun result = run("throw");
  EXPECT_EQ(result.status, -1);
  EXPECT_NE(result.out.find(kCrashBoxText), std::string::npos) << result.out;
  std::vector<std::string> lines = linesOf(theDump());
  EXPECT_EQ(field(lines, "signal"), "6 SIGABRT");
  checkSections(lines);
}

TEST_F(CrashRun, AnUnwritableFolderGetsBothBoxesAndNoFile) {
  ProgramRun result = run("nodir");
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.out, std::string(kCrashBoxText) + "\n" + kDumpFailedText + "\n");
  EXPECT_TRUE(files().empty());
}
