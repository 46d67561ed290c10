// The whole-file reader every loader goes through, the whole-file writer of
// the saves, and the quoting of names in messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convars/TempDir.h"
#include "platform/os/Debug.h"
#include "platform/os/Files.h"

using namespace Thornwick;

namespace {

// Reads in binary mode, so NUL bytes and line ends come back unchanged; a file that cannot be
// opened gives an empty string.
std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of what a folder holds.
std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted so the comparisons do not depend on the order the directory yields.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ReadWholeFile, SaysWhyWhateverStandsInTheFilesPlace) {
  Thornwick::testing::TempDir dir;
  const std::string folder = dir.path.string();
  // Six bytes, including a NUL, a 0xff and CR LF; the length argument keeps the NUL in the string.
  dir.write("six.bin", std::string("ab\0\xff\r\n", 6));
  dir.write("empty", "");
  std::filesystem::create_directory(dir.path / "sub");
  // A FIFO, which the reader must refuse without blocking on it.
  ASSERT_EQ(mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  // A sparse file: its size is all the reader looks at before refusing it.
  { std::ofstream(dir.path / "big", std::ios::binary); }
  // One byte over the limit of 1000 passed below, while "just" is exactly at it; dir.write returns
  // the path it wrote.
  std::filesystem::resize_file(dir.path / "big", 1001);
  std::filesystem::resize_file(dir.write("just", ""), 1000);

  const struct {
    std::string path;
    std::string error;
    // Expected output size after the call: 0 on every failure, so the reader must empty the buffer
    // rather than keep its old contents.
    size_t size;
  } cases[] = {
      {folder + "/six.bin", "", 6},
      {folder + "\\six.bin", "", 6},  // a backslash is a separator
      {folder + "/empty", "", 0},
      {folder + "/just", "", 1000},  // at the limit
      {folder + "/big", "it is too large (1001 bytes; a file of its kind holds at most 1 MB)", 0},
      {folder + "/none", "it is missing", 0},
      {folder + "/none/deeper", "it is missing", 0},
      {folder + "/six.bin/deeper", "it is missing", 0},
      {folder + "/sub", "it is a folder, not a file", 0},
      {folder + "/.", "it is a folder, not a file", 0},
      {".", "it is a folder, not a file", 0},
      {folder + "/pipe", "it is not a file (a device, pipe or socket)", 0},  // and it does not wait for a writer
      {"/dev/null", "it is not a file (a device, pipe or socket)", 0},
      {folder + std::string("/six.bin\0.ogg", 13), "it is not a file (its name holds a NUL byte)", 0},
      {"", "it has no name", 0},
      {folder + "/" + std::string(5000, 'x'), "its name is too long to be a file's", 0},
  };
  // The 13-byte name holds a NUL before ".ogg", so the reader must refuse it rather than open the
  // "six.bin" in front of the NUL.
  for (const auto& c : cases) {
    SCOPED_TRACE(os::quoted(c.path));
    // The output is pre-filled so the test sees it replaced rather than appended to; the string
    // and byte-vector overloads must give the same answer.
    std::string text = "left over";
    EXPECT_EQ(os::readWholeFile(c.path, text, 1000), c.error);
    EXPECT_EQ(text.size(), c.size);
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(os::readWholeFile(c.path, bytes, 1000), c.error);
    EXPECT_EQ(bytes.size(), c.size);
  }
  std::string text;
  ASSERT_EQ(os::readWholeFile(folder + "/six.bin", text, 1000), "");
  EXPECT_EQ(text, std::string("ab\0\xff\r\n", 6)) << "byte for byte, line ends and all";
}

TEST(ReadWholeFile, AFileThatCannotBeReadSaysSo) {
  // Root ignores permission bits, so the chmod below would not stop the read.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  Thornwick::testing::TempDir dir;
  const std::string file = dir.write("locked", "secret");
  // Mode 0 takes every permission away; the message carries the system's error text in
  // parentheses.
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  std::string text;
  EXPECT_EQ(os::readWholeFile(file, text, 1000), "it cannot be read (Permission denied)");
}

// Names are wrapped in double quotes; control bytes, DEL and bytes that form no UTF-8 become \xNN,
// valid UTF-8 is kept, and anything past 120 bytes is cut and followed by "...". Exactly 120 bytes
// stay whole.
TEST(Quoted, KeepsMessagesToOnePrintableLineOfBoundedLength) {
  const struct {
    std::string name;
    std::string quoted;
  } cases[] = {
      {"./assets/mesh/robot_idle_0.bin", "\"./assets/mesh/robot_idle_0.bin\""},
      {"assets\\sound\\Init.bnk", "\"assets\\sound\\Init.bnk\""},
      {"", "\"\""},
      {std::string("a\nb\r\0\t\x7f\xff", 8), "\"a\\x0ab\\x0d\\x00\\x09\\x7f\\xff\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // UTF-8 stays as it is
      {"\x9d\x90\xc3", "\"\\x9d\\x90\\xc3\""},                    // bytes that are none do not
      {std::string(120, 'n'), "\"" + std::string(120, 'n') + "\""},
      {std::string(10u << 20, 'n'), "\"" + std::string(120, 'n') + "...\""},  // a damaged file's "name"
  };
  for (const auto& c : cases) EXPECT_EQ(os::quoted(c.name), c.quoted) << c.quoted;
  // The second argument sets the length limit, so 3 keeps "abc".
  EXPECT_EQ(os::quoted("abcdef", 3), "\"abc...\"");
}

// debugOutputOnce remembers the texts it has written and drops the third call, a repeat of the
// first.
TEST(DebugOutputOnce, SaysTheSameTextOnlyOnce) {
  ::testing::internal::CaptureStderr();
  os::debugOutputOnce("Mesh \"a\" not loaded: it is missing\n");
  os::debugOutputOnce("Mesh \"b\" not loaded: it is missing\n");
  os::debugOutputOnce("Mesh \"a\" not loaded: it is missing\n");
  os::debugOutput("Mesh \"a\" not loaded: it is missing\n");  // the plain output keeps nothing back
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Mesh \"a\" not loaded: it is missing\nMesh \"b\" not loaded: it is missing\n"
            "Mesh \"a\" not loaded: it is missing\n");
}

class FileReplacementTest : public ::testing::Test {
 protected:
  // Switches the write-failure hook off after each test, so an injected failure cannot reach the
  // next test.
  void TearDown() override { os::failWritesAfter(-1, 0); }
  Thornwick::testing::TempDir dir;
};

TEST_F(FileReplacementTest, WritesANewFileAndReplacesAnOldOneWhole) {
  const std::string file = (dir.path / "level").string();
  EXPECT_EQ(os::writeWholeFile(file, "first"), "");
  EXPECT_EQ(contentOf(file), "first");
  EXPECT_EQ(os::writeWholeFile(file, std::string("second\0", 7)), "");
  EXPECT_EQ(contentOf(file), std::string("second\0", 7));
  EXPECT_EQ(os::writeWholeFile(file, ""), "");
  EXPECT_EQ(contentOf(file), "");
  // Three replacements in a row, including one with empty content, leave only the target in the
  // folder.
  EXPECT_EQ(listing(dir.path), std::vector<std::string>{"level"}) << "no temporary is left beside it";
}

// A failure at any point of the writing (a full disk after so many bytes,
// a folder that cannot be written) leaves the old file as it was and
// nothing beside it.
TEST_F(FileReplacementTest, AFailureHalfWayLeavesTheOldFile) {
  const std::string file = dir.write("arena.nut", "the old script");
  const std::string text(100000, 's');
  const struct {
    const char* what;
    std::int64_t after;
    int error;
    const char* reason;
  } cases[] = {
      {"a full disk at once", 0, ENOSPC, "it cannot be written (No space left on device)"},
      {"a disk that fills half-way", 50000, ENOSPC, "it cannot be written (No space left on device)"},
      {"a folder that cannot be written", 0, EACCES, "it cannot be written (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes fail with the given errno once that many bytes are written: 0 fails at once, and
    // 50000 fails half-way through the 100000 bytes.
    os::failWritesAfter(c.after, c.error);
    EXPECT_EQ(os::writeWholeFile(file, text), c.reason);
    // The hook is switched off before checking, so reading the old file is not affected by it.
    os::failWritesAfter(-1, 0);
    EXPECT_EQ(contentOf(file), "the old script");
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{"arena.nut"});
  }
}

TEST_F(FileReplacementTest, FilesStagedTogetherTakeTheirPlacesOnlyWhenAllAreWritten) {
  const std::string a = dir.write("a", "old a"), b = dir.write("b", "old b");
  {
    os::FileReplacement save;
    ASSERT_TRUE(save.stage(a, "new a"));
    // After 2 bytes, the staging of b fails while a is already staged.
    os::failWritesAfter(2, ENOSPC);
    EXPECT_FALSE(save.stage(b, "new b"));
    EXPECT_EQ(save.error(), "it cannot be written (No space left on device)");
    os::failWritesAfter(-1, 0);
    EXPECT_EQ(contentOf(a), "old a") << "staged, not yet in place";
  }  // given up: the staged file goes
  EXPECT_EQ(contentOf(a), "old a");
  EXPECT_EQ(contentOf(b), "old b");
  EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"a", "b"}));

  os::FileReplacement save;
  ASSERT_TRUE(save.stage(a, "new a"));
  ASSERT_TRUE(save.stage(b, "new b"));
  // commit puts both staged files in place at once, and the listing shows no temporaries left.
  ASSERT_TRUE(save.commit());
  EXPECT_EQ(contentOf(a), "new a");
  EXPECT_EQ(contentOf(b), "new b");
  EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FileReplacementTest, WhatIsNoFileIsNeverReplaced) {
  std::filesystem::create_directories(dir.path / "taken" / "inside");
  os::FileReplacement save;
  // A folder in the file's place is refused, and its contents stay untouched.
  EXPECT_FALSE(save.stage((dir.path / "taken").string(), "level text"));
  EXPECT_EQ(save.error(), "it is a folder, not a file");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "taken" / "inside"));
  // A missing parent folder is reported with the system's error text.
  EXPECT_EQ(os::writeWholeFile((dir.path / "missing" / "level").string(), "x"),
            "it cannot be written (No such file or directory)");
  // The writer's message for an embedded NUL differs from the reader's and also covers an empty
  // name.
  EXPECT_EQ(os::writeWholeFile(std::string("a\0b", 3), "x"), "it is not a file (its name is empty or holds a NUL byte)");
  // None of the failed attempts left a file behind.
  EXPECT_EQ(listing(dir.path), std::vector<std::string>{"taken"});
}

TEST_F(FileReplacementTest, AFolderThatCannotBeWrittenKeepsItsFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root (the write hook stands in for them above)";
  const std::string file = dir.write("levels/arena", "old");
  // 0555 makes the folder read-only, so nothing new can be created beside the file.
  ASSERT_EQ(chmod((dir.path / "levels").c_str(), 0555), 0);
  EXPECT_EQ(os::writeWholeFile(file, "new"), "it cannot be written (Permission denied)");
  // Gives write permission back, so the folder is writable again afterwards.
  chmod((dir.path / "levels").c_str(), 0755);
  EXPECT_EQ(contentOf(file), "old");
}
