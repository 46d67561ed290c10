// Console variables through the program's core, as a console line reaches
// them: usage replies, stored values, word-count errors and clamped reads,
// for the twelve variables of the engine. These drive the router of the
// process's one core, so they run in a program of their own.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "convars/ConVarSaver.h"
#include "core/ConVars.h"
#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/PrintListener.h"
#include "core/RawStore.h"

namespace Thornwick {
namespace {

using Lines = std::vector<std::string>;

// Collects what goes to the console.
class ConsoleRecorder : public IListener {
 public:
  // Each fixture builds its own recorder, and it is registered with the router of the process's
  // single core, so it sees every con_print sent during the test.
  ConsoleRecorder() {
    EventHandler& router = Core::instance().eventHandler;
    router.registerListener(*this);
    router.subscribe(handle, "con_print");
  }
  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags,
                     float) override {
    if (name == "con_print") {
      // Only the "message" argument is kept, one entry per console line, in the order the router
      // delivers them.
      lines.push_back(args.getT("message"));
      // Only the flags of the most recent console line are kept, so the test checks them right
      // after the reply it wants.
      lastFlags = flags;
    }
    return false;
  }
  std::vector<std::string> lines;
  uint8_t lastFlags = 0;
};

class ConVarLines : public ::testing::Test {
 protected:
  // Runs one console line and returns the console's replies: the line runs
  // in one router pass, its reply is delivered in the next.
  std::vector<std::string> run(const std::string& line) {
    // Clearing first means the returned lines belong to this command line alone, not to earlier
    // runs.
    console.lines.clear();
    EventHandler& router = Core::instance().eventHandler;
    router.queueCommand(line);
    router.update();
    router.update();
    return console.lines;
  }
  testing::ConVarSaver saved;
  ConsoleRecorder console;
};

// For each variable, in order: the bare name prints its usage, "name value" stores silently, and a
// line with two value words is refused without changing the stored text.
TEST_F(ConVarLines, EveryVariableAnswersTakesAValueAndRefusesExtraWords) {
  struct Case {
    ConVar* var;
    const char* usage;     // the reply to the name alone, with the defaults
    const char* newValue;  // stored by "name value"
    const char* readBack;  // the text of the typed read after storing
  };
  // Picks the typed getter by the variable's address; every variable not listed here is read as a
  // bool.
  auto read = [](const ConVar& var) {
    if (&var == &con_lines) return std::to_string(var.getUnsigned());
    if (&var == &con_font || &var == &max_fps) return std::to_string(var.getInt());
    if (&var == &fov) return std::to_string(var.getFloat());
    if (&var == &log_file) return var.getString();
    return std::string(var.getBool() ? "true" : "false");
  };
  // Examples: print_messages stores "5" but reads true; con_lines stores "100" but reads the
  // maximum 48; fov stores "0.1", reads the minimum 0.5, and std::to_string prints that as
  // "0.500000"; max_fps has no range, so "-30" reads back as -30.
  const Case cases[] = {
      {&print_messages, "USAGE: Prints all messages to console\tVALUE: 0", "5", "true"},
      {&print_core_events, "USAGE: Displays events in the core\tVALUE: 0", "1", "true"},
      {&max_fps, "USAGE: Caps the framerate at given value. 0 = no cap\tVALUE: 0", "-30", "-30"},
      {&con_lines,
       "USAGE: Number of lines to display in the console\tVALUE: 24\tMIN: 4\tMAX: 48", "100",
       "48"},
      {&con_font,
       "USAGE:  Terminal_8 = 0, Terminal_12 = 1, ArialBlack_12 = 2, LucidaConsole_12 = 3, "
       "ComicSans_24 = 4\tVALUE: 0\tMIN: 0\tMAX: 4",
       "3", "3"},
      {&write_log, "USAGE: Writes a debug log\tVALUE: 0", "1", "true"},
      {&log_file,
       "USAGE: The log file to write to when 'write_log' is enabled\tVALUE: lastrung.log",
       "other.log", "other.log"},
      {&debug_to_console, "USAGE: Relay debug information to developer console\tVALUE: 0", "7",
       "true"},
      {&debugdraw, "USAGE: Toggle Debug Drawing\tVALUE: 1", "0", "false"},
      {&wireframe, "USAGE: Toggle wireframe drawing\tVALUE: 0", "1", "true"},
      {&fov,
       "USAGE: Setting FOV in Radians (0.5-1.2 are reasonable values)\tVALUE: 0.75\tMIN: "
       "0.5\tMAX: 1.2",
       "0.1", "0.500000"},
      {&print_input_events, "USAGE: Prints all input events\tVALUE: 0", "1", "true"},
  };
  for (const Case& c : cases) {
    const std::string name = c.var->getName();
    EXPECT_EQ(run(name), Lines{c.usage}) << name;
    EXPECT_EQ(console.lastFlags, 4) << name;
    EXPECT_EQ(run(name + " " + c.newValue), Lines{}) << name;
    // The stored text is always the typed word, even when the typed read clamps it.
    EXPECT_EQ(c.var->getString(), c.newValue) << name;
    EXPECT_EQ(read(*c.var), c.readBack) << name;
    // "1 2" is two value words after the name, which is one too many.
    EXPECT_EQ(run(name + " 1 2"), Lines{"ERROR: Too many arguments given."}) << name;
    EXPECT_EQ(c.var->getString(), c.newValue) << name;
  }
}

TEST_F(ConVarLines, TypedBlanksMakeExtraWords) {
  // A trailing blank or a doubled blank counts as an extra empty word, so both lines are refused
  // and con_lines keeps its default text "24".
  EXPECT_EQ(run("con_lines 30 "), Lines{"ERROR: Too many arguments given."});
  EXPECT_EQ(run("con_lines  30"), Lines{"ERROR: Too many arguments given."});
  EXPECT_EQ(con_lines.getString(), "24");
}

TEST_F(ConVarLines, NamesMatchExactly) {
  // Names are case-sensitive, and the error quotes the whole line, value included, as with
  // "con_line 30".
  EXPECT_EQ(run("CON_LINES"), Lines{"ERROR: Unknown command 'CON_LINES'"});
  EXPECT_EQ(run("con_line 30"), Lines{"ERROR: Unknown command 'con_line 30'"});
  EXPECT_EQ(con_lines.getString(), "24");
}

// The usage reply prints the stored "100", not the clamped read of 48.
TEST_F(ConVarLines, TheUsageShowsTheStoredTextWhileReadsClamp) {
  run("con_lines 100");
  EXPECT_EQ(run("con_lines"),
            Lines{"USAGE: Number of lines to display in the console\tVALUE: 100\tMIN: 4\tMAX: 48"});
}

TEST_F(ConVarLines, RangedReads) {
  struct Case {
    const char* stored;
    uint32_t asUnsigned;
    int32_t asInt;
  };
  // Reads take the leading number and then clamp to 4..48: "2" gives 4, "30abc" gives 30, " 12"
  // gives 12, while "abc" and "" read as nothing numeric and give the minimum 4.
  const Case cases[] = {
      {"100", 48, 48}, {"2", 4, 4},     {"30", 30, 30},     {"30abc", 30, 30},
      {" 12", 12, 12}, {"abc", 4, 4},   {"", 4, 4},
      // The unsigned read takes "-5" as 4294967291, above the maximum.
      {"-5", 48, 4},   {"99999999999", 48, 48},
  };
  for (const Case& c : cases) {
    con_lines.setValue(c.stored);
    EXPECT_EQ(con_lines.getUnsigned(), c.asUnsigned) << '"' << c.stored << '"';
    EXPECT_EQ(con_lines.getInt(), c.asInt) << '"' << c.stored << '"';
    EXPECT_EQ(con_lines.getString(), c.stored);
  }
  struct FloatCase {
    const char* stored;
    float read;
  };
  // fov clamps to 0.5..1.2: "2" gives 1.2, "1.1rad" gives 1.1, and both "wide" and "-1e99" give
  // 0.5.
  const FloatCase floats[] = {{"1.0", 1.0f}, {"2", 1.2f}, {"0.1", 0.5f},
                              {"1.1rad", 1.1f}, {"wide", 0.5f}, {"-1e99", 0.5f}};
  for (const FloatCase& c : floats) {
    fov.setValue(c.stored);
    EXPECT_FLOAT_EQ(fov.getFloat(), c.read) << '"' << c.stored << '"';
  }
}

TEST_F(ConVarLines, BoolReadsAreUnsignedAndUnranged) {
  struct Case {
    const char* stored;
    bool read;
  };
  // True means a non-zero leading number with no range applied: "5" is true, "00" is false, the
  // word "true" has no number and is false, and "2x" is true.
  const Case cases[] = {{"0", false}, {"1", true}, {"5", true}, {"00", false},
                        {"true", false}, {"2x", true}};
  for (const Case& c : cases) {
    print_messages.setValue(c.stored);
    EXPECT_EQ(print_messages.getBool(), c.read) << '"' << c.stored << '"';
  }
}

// The message tracer follows "print_messages": any non-zero number is on.
TEST_F(ConVarLines, PrintMessagesSwitchesTheTracer) {
  EventHandler& router = Core::instance().eventHandler;
  // The tracer is registered and subscribed to every message only when it has no owner yet.
  if (!printListener.owner) {  // the core's start-up does this in the game
    router.registerListener(printListener);
    router.subscribe(printListener.handle, EventHandler::kAllMessages);
  }
  // Sends one con_toggle with no arguments and runs two router passes, so any tracer line has time
  // to reach the console.
  auto pingAndListen = [&] {
    console.lines.clear();
    router.send("con_toggle", 0);
    router.update();
    router.update();
    return console.lines;
  };
  router.subscribe(console.handle, "con_toggle");
  // With print_messages at its default of 0, the ping yields no console line; at 5 it yields
  // exactly one trace line, and setting it back to 0 silences the tracer again.
  EXPECT_EQ(pingAndListen(), Lines{});
  run("print_messages 5");
  EXPECT_THAT(pingAndListen(),
              ::testing::ElementsAre(::testing::StartsWith("Message con_toggle sent [no arguments] (at ")));
  run("print_messages 0");
  EXPECT_EQ(pingAndListen(), Lines{});
}

}  // namespace
}  // namespace Thornwick
