// The loader fed damaged compiled files: every truncation of a real one, and
// garbled payloads re-framed with a correct checksum so that they reach the
// VM's own reader. Each must be refused (or load) without a crash, a leak or
// a change to the stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ScriptRunner.h"
#include "platform/os/Files.h"
#include "squirrel/stdlib/CompiledFile.h"
#include "squirrel/stdlib/include/sqstdio.h"

namespace fs = std::filesystem;

namespace {

const char* kSource =
    "class Point { x = 0; y = 0; constructor(a, b) { x = a; y = b; } function len2() { return x * x + y * y; } }\n"
    "local names = [\"one\", \"two\", 3, 4.5, null, true];\n"
    "local t = { a = 1, b = \"bee\" };\n"
    "function sum(n, ...) { local s = 0; for (local i = 0; i < n; i++) s += i; return s + vargc; }\n"
    "enum Color { Red, Green = 5 }\n"
    "const LIMIT = 10;\n"
    "try { throw \"x\"; } catch (e) { t.a = 2; }\n"
    "foreach (i, v in names) t.a += i;\n"
    "return Point(3, 4).len2() + sum(LIMIT) + t.a + Color.Green;\n";

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out = Thornwick::os::openOutput(path.string(), true);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LoaderFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sqstd_fuzz_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
    HSQUIRRELVM v = runner_.vm();
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, kSource, static_cast<SQInteger>(strlen(kSource)), "fuzz.nut", SQTrue)))
        << runner_.output();
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(v, (dir_ / "good.cnut").c_str())));
    sq_pop(v, 1);
    good_ = readBytes(dir_ / "good.cnut");
    ASSERT_GT(good_.size(), sqstd::kCompiledHeaderSize);
    payload_.assign(good_.begin() + sqstd::kCompiledHeaderSize, good_.end());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Loads the bytes as a compiled file: true when a closure came back. The
  // stack is always as it was afterwards.
  bool load(const std::vector<uint8_t>& bytes) {
    HSQUIRRELVM v = runner_.vm();
    fs::path path = dir_ / "case.cnut";
    writeBytes(path, bytes);
    SQInteger top = sq_gettop(v);
    bool ok = SQ_SUCCEEDED(sqstd_loadfile(v, path.c_str(), SQFalse));
    EXPECT_EQ(sq_gettop(v), top + (ok ? 1 : 0));
    if (ok) {
      EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
      sq_settop(v, top);
    }
    return ok;
  }

  sqstdtest::ScriptRunner runner_;
  fs::path dir_;
  std::vector<uint8_t> good_, payload_;
};

TEST_F(LoaderFuzz, TheIntactFileLoadsAndRuns) {
  HSQUIRRELVM v = runner_.vm();
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(v, (dir_ / "good.cnut").c_str(), SQFalse)));
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue))) << runner_.output();
  SQInteger result = 0;
  sq_getinteger(v, -1, &result);
  EXPECT_EQ(result, 25 + 45 + 2 + 15 + 5);
  sq_pop(v, 2);
}

TEST_F(LoaderFuzz, EveryTruncationIsRefused) {
  // (An empty file is an empty source script, and loads.)
  for (size_t cut = 1; cut < good_.size(); ++cut)
    EXPECT_FALSE(load(std::vector<uint8_t>(good_.begin(), good_.begin() + cut))) << cut;
  // The same cuts of the payload, framed as if they were whole, reach the VM's reader.
  for (size_t cut = 0; cut < payload_.size(); ++cut) {
    std::vector<uint8_t> part(payload_.begin(), payload_.begin() + cut);
    EXPECT_FALSE(load(sqstd::frameCompiledScript(part))) << cut;
  }
}

TEST_F(LoaderFuzz, GarbledPayloadsNeverCrashTheLoader) {
  // SQSTD_FUZZ_ROUNDS asks for a longer run than the suite's quick one.
  const char* asked = std::getenv("SQSTD_FUZZ_ROUNDS");
  int rounds = asked ? std::atoi(asked) : 400;
  std::mt19937 random(20261216);
  for (int round = 0; round < rounds; ++round) {
    std::vector<uint8_t> bytes = payload_;
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 1: bytes[at] = static_cast<uint8_t>(random()); break;
        case 2:  // a run of 0xFF: -1, or huge unsigned lengths and counts
          for (size_t i = at; i < std::min(bytes.size(), at + 4); ++i) bytes[i] = 0xFF;
          break;
        default: {  // a number near INT_MAX: sums with it overflow
          const uint8_t big[4] = {0xF0, 0xFF, 0xFF, 0x7F};
          for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = big[i];
          break;
        }
      }
    }
    load(sqstd::frameCompiledScript(bytes));
  }
}

}  // namespace
