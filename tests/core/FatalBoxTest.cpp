/*
 * Checks the text of the fatal error box for each error code, and how a process ends when an error
 * reaches the top. fatalBoxText turns an Exception's code and optional message into "Error <code>:
 * <text>", followed by an Additional Information section holding the message. Exception keeps the
 * code and the message pointer as given. The last two tests run a separate driver program, passing
 * one argument that names what to throw, and read its exit status and combined output.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Exception.h"
#include "core/FatalError.h"
#include "support/RunProgram.h"

using namespace Thornwick;
using Thornwick::testing::ProgramRun;
using Thornwick::testing::runProgram;

TEST(FatalBox, TextForEveryCode) {
  // Each shared sentence ends with a space, and the expected texts keep that space before the
  // blank line.
  const std::string closeAll = "Close all background applications and try to start the application again. ";
  const std::string ram = "There isn't enough RAM available for the application to run. " + closeAll;
  const std::string unknown = "An unknown error occurred.";
  struct Row {
    int code;
    const char* message;
    std::string text;
  } rows[] = {
      {1001, "m",
       "Error 1001: There is not enough free hard drive space available to run the application. Please clear up some "
       "space and try again.\n\nAdditional Information:\nm"},
      {1002, "m", "Error 1002: Your machine does not meet the minimum RAM requirements. \n\nAdditional Information:\nm"},
      {1003, "m", "Error 1003: " + ram + "\n\nAdditional Information:\nm"},
      {1004, nullptr, "Error 1004: " + ram + "\n\nAdditional Information:\n"},  // no message: an empty section
      {1005, "m",
       "Error 1005: Your processor does not seem to meet the minimum requirements. " + closeAll +
           "\n\nAdditional Information:\nm"},
      {1006, "m", "Error 1006: " + unknown + "\n\nAdditional Information:\nm"},
      {1007, "m", "Error 1007: The configuration file could not be found or read.\n\nAdditional Information:\nm"},
      {1008, "m", "Error 1008: An internal memory error occurred.\n\nAdditional Information:\nm"},
      {1009, "m", "Error 1009: An internal memory error occurred.\n\nAdditional Information:\nm"},
      {1010, "x", "Error 1010: Graphics device could not be created.\n\nAdditional Information:\nx"},
      {1011, "lost", "Error 1011: " + unknown + "\n\nAdditional Information:\nlost"},
      {1012, "m",
       "Error 1012: Sound couldn't be initialized and the user chose to abort.\n\nAdditional Information:\nm"},
      {1013, "m", "Error 1013: " + unknown + "\n\nAdditional Information:\nm"},
      {1014, "m",
       "Error 1014: Couldn't load a runtime module. Critical DLLs might be missing.\n\nAdditional Information:\nm"},
      {0, nullptr, "Error 0: " + unknown + "\n\nAdditional Information:\n"},
      {-5, "neg", "Error -5: " + unknown + "\n\nAdditional Information:\nneg"},
  };
  // In these rows, 1006, 1011, 1013, 0 and -5 all fall back to the unknown-error sentence, 1008
  // and 1009 share one text, and a null message gives an empty section.
  for (const Row& r : rows) EXPECT_EQ(fatalBoxText(Exception(r.code, r.message)), r.text) << r.code;
}

TEST(FatalBox, ExceptionKeepsCodeAndMessage) {
  static const char* text = "device";
  Exception e(1010, text);
  Exception copy = e;
  EXPECT_EQ(copy.getCode(), 1010);
  // EXPECT_EQ on two const char* compares addresses, so this checks that the copy holds the very
  // pointer that was passed in.
  EXPECT_EQ(copy.getMessage(), text);  // the same text, not a copy of it
  // A code alone leaves the message null.
  EXPECT_EQ(Exception(0).getMessage(), nullptr);
}

namespace {

ProgramRun runDriver(const std::string& what) {
  // The assignment in front of the command puts OSTREL_NO_MODAL_BOX=1 into the driver's
  // environment, and 2>&1 folds standard error into the captured output.
  return runProgram(std::string("OSTREL_NO_MODAL_BOX=1 ") + OSTREL_FATAL_DRIVER + " " + what + " 2>&1");
}

}  // namespace

TEST(FatalBox, ProcessEndsWith255AndTheBoxTextOnStandardError) {
  struct Row {
    const char* what;
    std::string stderrText;
  } rows[] = {
      {"exception", "Full Stop Error\nError 1010: Graphics device could not be created.\n\nAdditional Information:\nx\n"},
      {"nomessage",
       "Full Stop Error\nError 1004: There isn't enough RAM available for the application to run. Close all background "
       "applications and try to start the application again. \n\nAdditional Information:\n\n"},
      {"text", "Full Stop Error\nthrown text\n"},
      {"int", "Full Stop Error\nUnknown Error: An unknown exception was caught.\n"},
  };
  for (const Row& r : rows) {
    ProgramRun run = runDriver(r.what);
    // Each thrown kind ends the process with status 255 and writes "Full Stop Error" first. What
    // follows is the box text for an Exception, the string for thrown text, and a fixed
    // unknown-exception line for an int.
    EXPECT_EQ(run.status, 255) << r.what;
    EXPECT_EQ(run.out, r.stderrText) << r.what;
  }
  // A run that throws nothing exits with 0.
  EXPECT_EQ(runDriver("nothing").status, 0);
}

TEST(FatalBox, StartedLayersStillShutDownOnTheWayOut) {
  ProgramRun run = runDriver("layers");
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.out.find("Error 1011: An unknown error occurred.\n\nAdditional Information:\nlost\n"),
            std::string::npos)
      << run.out;
  // Besides the box text for 1011, the output must show the shutdown line of a layer started
  // before the throw.
  EXPECT_NE(run.out.find("layer shut down\n"), std::string::npos) << run.out;
}
