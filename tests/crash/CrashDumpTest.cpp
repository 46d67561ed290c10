#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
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

  // exec: the shell would report the signal on the output otherwise, and
  // the program's end would be the shell's. A sanitizer would take the
  // deliberate fault after the dump is written (it is the handler installed
  // before ours) and report it, and AddressSanitizer would give every thread
  // an alternate signal stack of its own, hiding a thread the program left
  // without one; the program keeps the sanitizers for everything else.
  std::string command(const std::string& mode) const {
    return "cd " + dir_.string() +
           " && exec env OSTREL_NO_MODAL_BOX=1 ASAN_OPTIONS=\"$ASAN_OPTIONS:handle_segv=0:use_sigaltstack=0\"" +
           " TSAN_OPTIONS=\"$TSAN_OPTIONS:handle_segv=0\" " + OSTREL_CRASH_DRIVER + " " + mode + " 2>&1";
  }

  ProgramRun run(const std::string& mode) {
    before_ = std::time(nullptr);
    ProgramRun result = runProgram(command(mode));
    after_ = std::time(nullptr);
    return result;
  }

  // Runs the program waiting for a signal, reads its "ready <pid>" line and
  // calls `send` with the pid, then waits for its end.
  template <typename Send>
  ProgramRun runAndSignal(Send send) {
    before_ = std::time(nullptr);
    ProgramRun result;
    FILE* pipe = Thornwick::testing::startProgram(command("wait"), result);
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return result;
    std::smatch m;
    std::string first = result.out;
    if (std::regex_match(first, m, std::regex("ready ([1-9][0-9]*)\n"))) {
      send(static_cast<pid_t>(std::stoi(m[1])));
    } else {
      ADD_FAILURE() << "the program did not say it was ready: " << first;
    }
    Thornwick::testing::finishProgram(pipe, result);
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

TEST_F(CrashRun, AccessViolationLeavesADumpOfTheFault) {
  ProgramRun result = run("segv");
  EXPECT_EQ(result.signal, SIGSEGV);  // ended by the signal, as the system ends it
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

namespace {

enum class On { main, other };

// How one way of ending the program shows: its end, its output, and its dump.
struct Ending {
  const char* mode;
  int signal;             // the signal that ends it; 0: it exits
  int status;             // its exit status when it exits
  std::string out;        // its whole output
  bool outExact;          // else the output only holds `out`
  bool dump;              // it leaves one dump
  const char* signalLine;  // the dump's "signal" line
  On thread;              // the thread the dump names
  const char* address;    // the dump's "address" line; "" any; nullptr: sent, so a "sender" line instead
  const char* frame;      // a function the backtrace names, or nullptr
};

const std::string kBox = std::string(kCrashBoxText) + "\n";

}  // namespace

TEST_F(CrashRun, EveryEndingShowsAndDumpsAsItShould) {
  const Ending endings[] = {
      {"exit", 0, 0, "", true, false, nullptr, On::main, "", nullptr},
      {"segv", SIGSEGV, -1, kBox, true, true, "11 SIGSEGV", On::main, "0x0000000000000010", "writeToLowAddress"},
      {"thread", SIGSEGV, -1, kBox, true, true, "11 SIGSEGV", On::other, "0x0000000000000010", "writeToLowAddress"},
      // The handler runs on a stack of its own, so a thread that has used all
      // of its stack still gets its dump: the main thread, a worker of the
      // pool and any thread the engine starts.
      {"overflow", SIGSEGV, -1, kBox, true, true, "11 SIGSEGV", On::main, "", "recurseForever"},
      {"worker-overflow", SIGSEGV, -1, kBox, true, true, "11 SIGSEGV", On::other, "", "recurseForever"},
      {"thread-overflow", SIGSEGV, -1, kBox, true, true, "11 SIGSEGV", On::other, "", "recurseForever"},
      // abort() sends the signal to its own thread: the dump names the sender.
      {"abort", SIGABRT, -1, kBox, true, true, "6 SIGABRT", On::main, nullptr, nullptr},
      // The runtime's own words on the exception come first.
      {"throw", SIGABRT, -1, kBox, false, true, "6 SIGABRT", On::main, nullptr, nullptr},
      {"nodir", SIGSEGV, -1, kBox + kDumpFailedText + "\n", true, false, nullptr, On::main, "", nullptr},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.mode);
    for (const fs::path& old : files()) fs::remove(old);
    ProgramRun result = run(e.mode);
    EXPECT_EQ(result.signal, e.signal);
    if (!e.signal) {
      EXPECT_EQ(result.status, e.status);
    }
    if (e.outExact) {
      EXPECT_EQ(result.out, e.out);  // no sanitizer report either
    } else {
      EXPECT_NE(result.out.find(e.out), std::string::npos) << result.out;
    }
    if (!e.dump) {
      EXPECT_TRUE(files().empty());
      continue;
    }
    std::vector<std::string> lines = linesOf(theDump());
    EXPECT_EQ(field(lines, "signal"), e.signalLine);
    if (e.thread == On::main) {
      EXPECT_EQ(field(lines, "thread"), field(lines, "main_thread"));
    } else {
      EXPECT_NE(field(lines, "thread"), field(lines, "main_thread"));
    }
    if (!e.address) {
      EXPECT_EQ(field(lines, "code"), std::to_string(SI_TKILL));
      EXPECT_EQ(field(lines, "address"), "(none)");
      EXPECT_EQ(field(lines, "sender"), "pid " + field(lines, "process") + " uid " + std::to_string(getuid()));
    } else {
      EXPECT_EQ(field(lines, "sender"), "(none)");
      if (*e.address) {
        EXPECT_EQ(field(lines, "address"), e.address);
      } else {
        EXPECT_TRUE(std::regex_match(field(lines, "address"), std::regex("0x[0-9a-f]{16}"))) << field(lines, "address");
      }
    }
    std::vector<std::string> frames = checkSections(lines);
    if (e.frame) {
      EXPECT_TRUE(mentions(frames, e.frame)) << "the backtrace names " << e.frame;
    }
  }
}

TEST_F(CrashRun, ASignalFromAnotherProcessNamesItsSender) {
  // How another process can send a signal, and the code each one gives it.
  struct Sending {
    const char* how;
    int signal;
    const char* signalLine;
    int code;
    int (*send)(pid_t pid, int signal);
  } sendings[] = {
      {"kill", SIGSEGV, "11 SIGSEGV", SI_USER, [](pid_t pid, int signal) { return kill(pid, signal); }},
      {"sigqueue", SIGILL, "4 SIGILL", SI_QUEUE,
       [](pid_t pid, int signal) { return sigqueue(pid, signal, sigval{7}); }},
      {"tgkill", SIGABRT, "6 SIGABRT", SI_TKILL,
       [](pid_t pid, int signal) { return static_cast<int>(syscall(SYS_tgkill, pid, pid, signal)); }},
  };
  for (const Sending& s : sendings) {
    SCOPED_TRACE(s.how);
    for (const fs::path& old : files()) fs::remove(old);
    pid_t sentTo = 0;
    ProgramRun result = runAndSignal([&](pid_t pid) {
      sentTo = pid;
      EXPECT_EQ(s.send(pid, s.signal), 0);
    });
    EXPECT_EQ(result.signal, s.signal);
    EXPECT_EQ(result.out, "ready " + std::to_string(sentTo) + "\n" + kBox);
    std::vector<std::string> lines = linesOf(theDump());
    EXPECT_EQ(field(lines, "process"), std::to_string(sentTo));
    EXPECT_EQ(field(lines, "signal"), s.signalLine);
    EXPECT_EQ(field(lines, "code"), std::to_string(s.code));
    // The sender is this test, not an address.
    EXPECT_EQ(field(lines, "sender"), "pid " + std::to_string(getpid()) + " uid " + std::to_string(getuid()));
    EXPECT_EQ(field(lines, "address"), "(none)");
    checkSections(lines);
  }
}
