// The libraries' C functions, as hosts and bindings call them: what each
// pushes, leaves or refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "ScriptRunner.h"
#include "squirrel/stdlib/include/sqstdlib.h"

using sqstdtest::ScriptRunner;
namespace fs = std::filesystem;

TEST(LoaderApi, LoadAndDoKeepTheStackContract) {
  ScriptRunner r;
  HSQUIRRELVM v = r.vm();
  fs::path dir = fs::temp_directory_path() / ("sqstd_api_" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  std::string script = (dir / "ret.nut").string();
  FILE* f = std::fopen(script.c_str(), "wb");
  std::fputs("return 40 + 2;", f);
  std::fclose(f);

  SQInteger top = sq_gettop(v);
  // A missing file: an error, nothing pushed and, printerror or not, nothing printed.
  EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, (dir / "missing.nut").c_str(), SQTrue)));
  EXPECT_EQ(sq_gettop(v), top);
  EXPECT_EQ(r.take(), "");
  sq_getlasterror(v);
  const SQChar* error = "";
  sq_getstring(v, -1, &error);
  EXPECT_STREQ(error, "cannot open the file");
  sq_pop(v, 1);

  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(v, script.c_str(), SQTrue)));
  EXPECT_EQ(sq_gettop(v), top + 1);
  EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
  sq_pop(v, 1);

  // dofile: `this` stays where it was, the result goes above it.
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(v, script.c_str(), SQTrue, SQTrue)));
  EXPECT_EQ(sq_gettop(v), top + 2);
  SQInteger result = 0;
  sq_getinteger(v, -1, &result);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(sq_gettype(v, -2), OT_TABLE);
  sq_pop(v, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(v, script.c_str(), SQFalse, SQTrue)));
  EXPECT_EQ(sq_gettop(v), top + 1);
  EXPECT_TRUE(SQ_FAILED(sqstd_dofile(v, (dir / "missing.nut").c_str(), SQTrue, SQTrue)));
  EXPECT_EQ(sq_gettop(v), top + 1);
  sq_settop(v, top);
  fs::remove_all(dir);
}

TEST(BlobApi, CreateGetAndRefuseOtherValues) {
  ScriptRunner r;
  HSQUIRRELVM v = r.vm();
  auto* bytes = static_cast<uint8_t*>(sqstd_createblob(v, 3));
  ASSERT_NE(bytes, nullptr);
  bytes[2] = 7;
  EXPECT_EQ(sqstd_getblobsize(v, -1), 3);
  SQUserPointer p = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getblob(v, -1, &p)));
  EXPECT_EQ(p, bytes);
  sq_pushinteger(v, 5);
  EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
  EXPECT_TRUE(SQ_FAILED(sqstd_getblob(v, -1, &p)));
  sq_pop(v, 2);

  // A file object is a stream but not a blob.
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_createfile(v, stdout, SQFalse)));
  EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
  SQFILE file = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getfile(v, -1, &file)));
  EXPECT_EQ(file, stdout);
  sq_pop(v, 1);
}

TEST(StringApi, RegexAndFormatForCCallers) {
  const SQChar* error = nullptr;
  EXPECT_EQ(sqstd_rex_compile("(a", &error), nullptr);
  EXPECT_STREQ(error, "expected paren");
  SQRex* rex = sqstd_rex_compile("(\\d+)x(y)?", &error);
  ASSERT_NE(rex, nullptr);
  const char* text = "ab12xz";
  const SQChar *b = nullptr, *e = nullptr;
  ASSERT_TRUE(sqstd_rex_search(rex, text, &b, &e));
  EXPECT_EQ(b - text, 2);
  EXPECT_EQ(e - text, 5);
  EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 3);
  SQRexMatch m;
  ASSERT_TRUE(sqstd_rex_getsubexp(rex, 1, &m));
  EXPECT_EQ(std::string(m.begin, m.len), "12");
  ASSERT_TRUE(sqstd_rex_getsubexp(rex, 2, &m));
  EXPECT_EQ(m.begin, nullptr);
  EXPECT_FALSE(sqstd_rex_getsubexp(rex, 3, &m));
  EXPECT_FALSE(sqstd_rex_match(rex, text));
  EXPECT_TRUE(sqstd_rex_match(rex, "7xy"));
  ASSERT_TRUE(sqstd_rex_searchrange(rex, text + 3, text + 6, &b, &e));
  EXPECT_EQ(b - text, 3);
  sqstd_rex_free(rex);

  ScriptRunner r;
  HSQUIRRELVM v = r.vm();
  sq_pushstring(v, "%s=%04d", -1);
  sq_pushstring(v, "hp", -1);
  sq_pushinteger(v, 42);
  SQInteger length = 0;
  SQChar* out = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(v, -3, &length, &out)));
  EXPECT_EQ(std::string(out, length), "hp=0042");
  // One conversion more than there are values, the format given from the top.
  sq_pushstring(v, "%s=%d %d", -1);
  sq_pushstring(v, "hp", -1);
  sq_pushinteger(v, 42);
  EXPECT_TRUE(SQ_FAILED(sqstd_format(v, -3, &length, &out)));
  sq_pop(v, 6);
}

namespace {

SQFloat scriptClock() {
  ScriptRunner r;
  HSQUIRRELVM v = r.vm();
  SQFloat seconds = -1;
  if (SQ_SUCCEEDED(sq_compilebuffer(v, "return clock()", 14, "clock", SQTrue))) {
    sq_pushroottable(v);
    if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue))) sq_getfloat(v, -1, &seconds);
  }
  return seconds;
}

// The engine builds its VM while the program's static objects are built, and
// the setup script may ask for the clock then; this asks at that time too.
const SQFloat kClockDuringStaticInitialisation = scriptClock();

}  // namespace

TEST(SystemApi, ClockCountsFromTheStartEvenDuringStaticInitialisation) {
  EXPECT_GE(kClockDuringStaticInitialisation, 0);
  EXPECT_LE(kClockDuringStaticInitialisation, scriptClock());
}
