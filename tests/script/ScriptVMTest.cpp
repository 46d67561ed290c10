// The script host: how runFile finds its file, what the handlers print for a
// compile error and a run-time error, the print buffer, and the setup script.
#include <gtest/gtest.h>

#include "script/ScriptVM.h"
#include "squirrel/bind/Table.h"
#include "squirrel/stdlib/include/sqstdio.h"
#include "tests/script/ScratchFolder.h"

namespace Thornwick {
namespace {

// The scratch folder supplies root_, the writing helpers, output capture and scriptFolder() for
// every test here.
class ScriptVMTest : public testing::ScratchFolder {};

TEST_F(ScriptVMTest, RunFileResolvesNamesInTheScriptFolder) {
  writeScript("foo.nut", "print(\"foo.nut\")");
  writeScript("foo.txt", "print(\"foo.txt\")");
  writeScript("foo.txt.nut", "print(\"foo.txt.nut\")");
  write(root_ / "sub" / "foo.nut", "print(\"sub/foo.nut\")");
  write(root_ / "elsewhere" / "dropped.nut", "print(\"dropped\")");
  write(root_ / "elsewhere" / "plain", "print(\"plain\")");
  const std::string absolute = (root_ / "elsewhere" / "dropped.nut").string();
  const std::string absoluteNoExtension = (root_ / "elsewhere" / "plain").string();
  // The host is made after the files are written, and one host serves every case below.
  ScriptVM host;
  struct Case {
    std::string name;
    bool compiled;
    std::string printed;
  };
  // A file that is not there is said in one line naming it.
  const auto missing = [](const std::string& file) { return "Script file \"" + file + "\": it is missing\n"; };
  // Relative names resolve into this folder, which the expected "missing" messages name.
  const std::string folder = (root_ / "assets" / "script").string();
  const Case cases[] = {
      {"foo", true, "foo.nut"},
      {"foo.txt", true, "foo.txt"},              // an extension: nothing added
      {"sub/foo.nut", true, "foo.nut"},          // the folder part is dropped
      {"sub\\foo.nut", true, "foo.nut"},
      {"../elsewhere/dropped.nut", false, missing(folder + "/dropped.nut")},  // only the file name counts
      {absolute, true, "dropped"},                                             // opened unchanged
      {absoluteNoExtension, false, missing(absoluteNoExtension + ".nut")},     // ... but ".nut" is still added
      {"missing", false, missing(folder + "/missing.nut")},
  };
  // capture() before each call keeps each case's printed text apart; runFile returns whether the
  // file was found and compiled.
  for (const Case& c : cases) {
    capture();
    EXPECT_EQ(c.compiled, host.runFile(c.name)) << c.name;
    EXPECT_EQ(c.printed, captured()) << c.name;
  }
}

TEST_F(ScriptVMTest, RunFileTakesCompiledScriptsToo) {
  ScriptVM host;
  // 17 is the length of the source text, so the whole buffer is compiled; the closure stays on the
  // stack for the next call.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(host.vm, "print(\"compiled\")", 17, "pre", SQTrue)));
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(host.vm, (scriptFolder() + "/pre.cnut").c_str())));
  // The closure is popped once it has been written, leaving the host's stack as it was.
  sq_poptop(host.vm);
  capture();
  EXPECT_TRUE(host.runFile("pre.cnut"));
  EXPECT_EQ("compiled", captured());
}

TEST_F(ScriptVMTest, CompileErrorsArePrintedWithTheSourceName) {
  writeScript("broken.nut", "local x = 1;\nlocal = 2;\n");
  ScriptVM host;
  capture();
  EXPECT_FALSE(host.runFile("broken"));
  const std::string fileError = captured();
  // The message must start with the full script path; the error itself is on the second source
  // line.
  EXPECT_EQ(0u, fileError.find(scriptFolder() + "/broken.nut line = (2) column = (")) << fileError;
  EXPECT_NE(fileError.find(") : error "), std::string::npos) << fileError;
  EXPECT_EQ('\n', fileError.back());

  capture();
  // runString has no file name, so the same message starts with the space before "line".
  EXPECT_FALSE(host.runString("local x = 1;\nlocal = 2;\n"));
  const std::string textError = captured();
  EXPECT_EQ(0u, textError.find(" line = (2) column = (")) << textError;
  // Apart from the source name, both messages have the same error text.
  EXPECT_EQ(fileError.substr(fileError.find(") : error")), textError.substr(textError.find(") : error")));
}

TEST_F(ScriptVMTest, RunTimeErrorsArePrintedAndTheScriptStillCounted) {
  writeScript("fails.nut", "local x = 5;\nfoo.bar();\nprint(\"not reached\");\n");
  ScriptVM host;
  capture();
  // Even though the script throws at run time, runFile still returns true because it compiled.
  EXPECT_TRUE(host.runFile("fails.nut"));
  EXPECT_EQ("\nAN ERROR HAS OCCURED [the index 'foo' does not exist]\n\nCALLSTACK\n*FUNCTION [main()] " +
                scriptFolder() + "/fails.nut line [2]\n\nLOCALS\n[x] 5\n[this] TABLE\n",
            captured());

  capture();
  // The source name is empty here, hence the two spaces before "line".
  EXPECT_TRUE(host.runString("on.clear();"));  // no root slot "on"
  EXPECT_EQ(
      "\nAN ERROR HAS OCCURED [the index 'on' does not exist]\n\nCALLSTACK\n*FUNCTION [main()]  line [1]\n\n"
      "LOCALS\n[this] TABLE\n",
      captured());
}

TEST_F(ScriptVMTest, PrintKeepsAtMost8191Characters) {
  ScriptVM host;
  capture();
  // The % sequences go through print as plain text and come out as they stand.
  EXPECT_TRUE(host.runString("local s = \"\"; for (local i = 0; i < 1000; i++) s += \"%s%d%n\"; print(s)"));
  std::string out = captured();
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "%s%d%n";  // script text is never a format
  EXPECT_EQ(expected.substr(0, 8191), out);

  capture();
  // print adds no line end of its own.
  EXPECT_TRUE(host.runString("print(\"no line end\")"));
  EXPECT_EQ("no line end", captured());
}

TEST_F(ScriptVMTest, TheSetupScriptRunsFirstAndSeesOnlyTheLibraries) {
  // The setup script lives in the script folder; its global `saw` records which library names it
  // could see.
  writeScript("_SQVMSetup.nut",
              "function SQVMsetup() { print(\"called\") }\n"
              "saw <- [typeof blob, typeof file, typeof clock, typeof sqrt, typeof format, typeof import,\n"
              "        \"gCore\" in getroottable()];\n");
  ScriptVM host;
  // A live host registers itself as the instance.
  EXPECT_EQ(&host, ScriptVM::getInstance());
  EXPECT_FALSE(host.setupFunction.IsNull());
  capture();
  // saw is still in the root table for later scripts: blob and file are classes, the other four
  // names are functions, and gCore is absent.
  EXPECT_TRUE(host.runString("foreach (s in saw) print(s + \" \")"));
  EXPECT_EQ("class class function function function function false ", captured());
}

TEST_F(ScriptVMTest, WithoutASetupScriptTheMachineStillWorks) {
  capture();
  {
    ScriptVM host;
    EXPECT_TRUE(host.setupFunction.IsNull());
    EXPECT_TRUE(host.runString("print(1 + 1)"));
  }
  // The missing setup script is reported once, and the script still runs and prints 2.
  EXPECT_EQ("Script file \"" + (root_ / "assets" / "script" / "_SQVMSetup.nut").string() + "\": it is missing\n2",
            captured());
  // Destroying the host clears the instance again.
  EXPECT_EQ(nullptr, ScriptVM::getInstance());
}

}  // namespace
}  // namespace Thornwick
