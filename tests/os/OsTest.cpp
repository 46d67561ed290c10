/*
 * Tests the os clock, debug output and fatal-box helpers. StderrCapture points file descriptor 2
 * at a temporary file while it lives and hands back what was written there. EnvScope records each
 * environment variable before its first change in a scope and puts every one back when the scope
 * ends. The clock tests expect nanosecond ticks, and expect a FakeClock to replace the real
 * counter, sleeps included, while it exists.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "platform/os/Clock.h"
#include "platform/os/Debug.h"
#include "platform/os/Process.h"
#include "support/FakeClock.h"

using namespace Thornwick;

namespace {

// Captures what is written to standard error while it lives.
class StderrCapture {
public:
  StderrCapture() {
    // Flushes first, so text already buffered reaches the real stderr and not the capture.
    std::fflush(stderr);
    file = std::tmpfile();
    // Keeps a duplicate of the original stderr so restore can put it back on descriptor 2.
    saved = dup(2);
    dup2(fileno(file), 2);
  }
  ~StderrCapture() {
    restore();
    std::fclose(file);
  }
  // Restores before reading, so nothing written later lands in the capture.
  std::string text() {
    restore();
    std::string out;
    std::rewind(file);
    int c;
    while ((c = std::fgetc(file)) != EOF) out.push_back(static_cast<char>(c));
    return out;
  }

private:
  void restore() {
    // A saved value of -1 marks stderr as already restored, so text() and the destructor can both
    // call restore.
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    saved = -1;
  }
  FILE* file;
  int saved;
};

// Sets or clears environment variables for one test and puts them back.
class EnvScope {
public:
  void set(const char* name, const char* value) {
    remember(name);
    // A null value unsets the variable instead of setting it.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvScope() {
    for (auto& [name, value] : saved) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

private:
  // Only the first change to a name is recorded, so repeated sets still restore the value from
  // before the scope.
  void remember(const char* name) {
    if (saved.count(name)) return;
    const char* old = std::getenv(name);
    saved[name] = {old != nullptr, old ? old : ""};
  }
  // Keyed by variable name: whether it was set, and its old value.
  std::map<std::string, std::pair<bool, std::string>> saved;
};

}  // namespace

TEST(Clock, TheRealCounterGrowsInNanoseconds) {
  EXPECT_EQ(os::performanceFrequency(), 1000000000);
  int64_t a = os::performanceCounter();
  os::sleepMilliseconds(2);
  int64_t b = os::performanceCounter();
  // At 1,000,000,000 ticks a second, 2 ms is at least 2,000,000 ticks.
  EXPECT_GE(b - a, 2000000);
}

TEST(Clock, AFakeClockStandsInWhileItLives) {
  {
    Thornwick::testing::FakeClock fake;
    fake.now = 42;
    EXPECT_EQ(os::performanceCounter(), 42);
    os::sleepMilliseconds(3);
    // The sleep moves the fake clock forward by 3 ms, 3,000,000 ticks, instead of waiting.
    EXPECT_EQ(os::performanceCounter(), 42 + 3000000);
  }
  EXPECT_GT(os::performanceCounter(), 1000000);  // the real one again
}

TEST(DebugOutput, GoesToStandardErrorByteForByte) {
  StderrCapture capture;
  const std::string bytes("line one\r\nno end\0zero\xff", 22);
  os::debugOutput(bytes);
  os::debugOutput("");
  os::debugOutput("!");
  // The empty write adds nothing, and NUL, CR and 0xff bytes pass through unchanged.
  EXPECT_EQ(capture.text(), bytes + "!");
}

TEST(ModalBox, OnlyWhereSomeoneCanClickIt) {
  struct Row {
    const char* noBox;
    const char* ci;
    const char* driver;
    const char* display;
    const char* wayland;
    bool allowed;
  } rows[] = {
      {nullptr, nullptr, nullptr, ":0", nullptr, true},
      {nullptr, nullptr, nullptr, nullptr, "wayland-0", true},
      {nullptr, nullptr, "x11", ":0", nullptr, true},
      {"1", nullptr, nullptr, ":0", nullptr, false},
      {nullptr, "true", nullptr, ":0", nullptr, false},
      {nullptr, nullptr, "offscreen", ":0", nullptr, false},
      {nullptr, nullptr, "dummy", ":0", nullptr, false},
      {nullptr, nullptr, nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, nullptr, "", nullptr, false},
  };
  for (const Row& r : rows) {
    // Each row gets its own EnvScope, so the variables are reset between rows.
    EnvScope env;
    env.set("OSTREL_NO_MODAL_BOX", r.noBox);
    env.set("CI", r.ci);
    env.set("SDL_VIDEODRIVER", r.driver);
    env.set("DISPLAY", r.display);
    env.set("WAYLAND_DISPLAY", r.wayland);
    EXPECT_EQ(os::modalBoxAllowed(), r.allowed) << (r.display ? r.display : "-") << " " << (r.driver ? r.driver : "-");
  }
}

TEST(ModalBox, TheTextAlwaysGoesToStandardError) {
  EnvScope env;
  env.set("OSTREL_NO_MODAL_BOX", "1");
  StderrCapture capture;
  // With the box switched off, the title and the message each go to stderr on their own line.
  os::showFatalBox("Full Stop Error", "Error 0: x");
  EXPECT_EQ(capture.text(), "Full Stop Error\nError 0: x\n");
}
