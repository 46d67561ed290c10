// Runs every tests/sqstd/scripts/*.nut through a VM set up as the engine's
// host sets it up and compares what it prints with the .out file beside it.
// Each script gets a fresh VM and a fresh temporary folder ("tempdir").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ScriptRunner.h"

namespace fs = std::filesystem;

namespace {

const char* kScripts = "tests/sqstd/scripts";

std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kScripts))
    if (entry.path().extension() == ".nut") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ScriptConformance : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptConformance, PrintsTheExpectedOutput) {
  fs::path temp = fs::temp_directory_path() / ("sqstd_" + GetParam() + "_" + std::to_string(std::random_device()()));
  fs::remove_all(temp);
  fs::create_directories(temp);
  std::string output;
  {
    sqstdtest::ScriptRunner runner;
    runner.setGlobal("tempdir", temp.string());
    runner.setGlobal("nativemodule", SQSTD_TEST_MODULE);
    runner.runFile(std::string(kScripts) + "/" + GetParam() + ".nut");
    output = runner.take();
  }
  fs::remove_all(temp);
  EXPECT_EQ(output, readFile(fs::path(kScripts) / (GetParam() + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptConformance, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
