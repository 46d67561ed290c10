// The standard handlers' exact output, through the print function.
#include <gtest/gtest.h>

#include "ScriptRunner.h"
#include "squirrel/stdlib/include/sqstdaux.h"

using sqstdtest::ScriptRunner;

namespace {

// A native function that prints the current call stack through the print function and returns no
// value.
SQInteger dump(HSQUIRRELVM v) {
  sqstd_printcallstack(v);
  return 0;
}

}  // namespace

TEST(ErrorHandlers, RuntimeErrorThreeCallsDeep) {
  ScriptRunner r;
  const char* script =
      "function level3(x) {\n"       // 1
      "  local inner = \"txt!\";\n"  // 2
      "  return x.missing;\n"        // 3
      "}\n"                          // 4
      "function level2(a) {\n"       // 5
      "  local f = 1.5;\n"           // 6
      "  level3(a);\n"               // 7
      "}\n"                          // 8
      "function level1() {\n"        // 9
      "  local t = {};\n"            // 10
      "  local n = null, b = true;\n"  // 11
      "  level2(t);\n"               // 12
      "}\n"                          // 13
      "local top = 7;\n"             // 14
      "level1();\n";                 // 15
  // A runtime error still makes runString return true, because the handler reports it. Locals are
  // listed innermost frame first, each frame newest first and ending with this.
  EXPECT_TRUE(r.runString(script, "deep.nut"));
  EXPECT_EQ(r.take(),
            "\n"
            "AN ERROR HAS OCCURED [the index 'missing' does not exist]\n"
            "\n"
            "CALLSTACK\n"
            "*FUNCTION [level3()] deep.nut line [3]\n"
            "*FUNCTION [level2()] deep.nut line [7]\n"
            "*FUNCTION [level1()] deep.nut line [12]\n"
            "*FUNCTION [main()] deep.nut line [15]\n"
            "\n"
            "LOCALS\n"
            "[inner] \"txt!\"\n"
            "[x] TABLE\n"
            "[this] TABLE\n"
            "[f] 1.5\n"
            "[a] TABLE\n"
            "[this] TABLE\n"
            "[b] true\n"
            "[n] NULL\n"
            "[t] TABLE\n"
            "[this] TABLE\n"
            "[top] 7\n"
            "[this] TABLE\n");
}

TEST(ErrorHandlers, NonStringErrorsAndValueKinds) {
  ScriptRunner r;
  // A thrown integer has no message, so the header reads unknown. Blob and regexp values both list
  // as INSTANCE.
  EXPECT_TRUE(r.runString("local a = [1], c = blob(1), k = regexp(\"a\"); throw 5;", "throw.nut"));
  EXPECT_EQ(r.take(),
            "\n"
            "AN ERROR HAS OCCURED [unknown]\n"
            "\n"
            "CALLSTACK\n"
            "*FUNCTION [main()] throw.nut line [1]\n"
            "\n"
            "LOCALS\n"
            "[k] INSTANCE\n"
            "[c] INSTANCE\n"
            "[a] ARRAY\n"
            "[this] TABLE\n");
}

TEST(ErrorHandlers, CompileErrorLine) {
  ScriptRunner r;
  // A compile error makes runString return false, and only the single position line is printed.
  EXPECT_FALSE(r.runString("local x = 1;\nlocal y = ;\n", "bad.nut"));
  EXPECT_EQ(r.take(), "bad.nut line = (2) column = (12) : error expression expected\n");
  // The host's runString compiles under the empty name: the line starts with a
  // blank. Columns on the first line count from 0.
  EXPECT_FALSE(r.runString("local = 3;"));
  EXPECT_EQ(r.take(), " line = (1) column = (7) : error expected 'IDENTIFIER'\n");
}

TEST(ErrorHandlers, CallstackShowsNativeFrames) {
  ScriptRunner r;
  HSQUIRRELVM v = r.vm();
  sq_pushroottable(v);
  sq_pushstring(v, "dump", -1);
  sq_newclosure(v, dump, 0);
  sq_setnativeclosurename(v, -1, "dump");
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  // sort calls the comparator, which calls dump, so a native frame sits between two script frames.
  EXPECT_TRUE(r.runString("local s = [2, 1];\n"
                          "s.sort(function(a, b) {\n"
                          "  dump();\n"
                          "  return a - b;\n"
                          "});\n",
                          "native.nut"));
  std::string out = r.take();
  // Only the CALLSTACK part is compared. The anonymous comparator shows as unknown(), and the
  // native sort shows NATIVE with line -1.
  EXPECT_EQ(out.substr(0, out.find("\nLOCALS\n")),
            "\n"
            "CALLSTACK\n"
            "*FUNCTION [unknown()] native.nut line [3]\n"
            "*FUNCTION [sort()] NATIVE line [-1]\n"
            "*FUNCTION [main()] native.nut line [5]\n");
}
