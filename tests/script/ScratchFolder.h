#pragma once
// A fixture that runs each test in a new, empty working directory holding
// assets/script, and captures standard error (the debugger output). The
// folder carries the process id: two suites run at once on one machine must
// not remove each other's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Thornwick::testing {

class ScratchFolder : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() /
            (std::string("ostrel_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "assets" / "script");
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(root_);
  }

  // Writes assets/script/<name>.
  void writeScript(const std::string& name, const std::string& text) { write(root_ / "assets" / "script" / name, text); }
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string scriptFolder() const { return (root_ / "assets" / "script").string(); }

  void capture() { ::testing::internal::CaptureStderr(); }
  std::string captured() { return ::testing::internal::GetCapturedStderr(); }

  std::filesystem::path root_;

private:
  std::filesystem::path home_;
};

}  // namespace Thornwick::testing
