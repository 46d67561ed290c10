// The console dump: the names it picks in the working directory (one
// counter for the run), the file's exact contents, and a dump that cannot
// be written.
#include "console/ConsoleFixture.h"
#include "convars/TempDir.h"
#include "core/FilePath.h"

using namespace consoletest;

namespace {

using Lines = std::vector<std::string>;

// Each test gets a fresh temporary folder as the working directory, so dump names start from
// console_dump.log, and an open console, since a closed one returns false for typed keys and
// Enter.
class ConsoleDumpTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // TearDown undoes this override before the fixture's own teardown, so a later test never
    // writes into this folder.
    setWorkingDirectoryOverride(folder.path.string());
    open();
  }
  void TearDown() override {
    setWorkingDirectoryOverride("");
    ConsoleTest::TearDown();
  }
  // Reads the whole file in binary mode, so its line feeds compare byte for byte with the expected
  // text; a file that does not exist reads as nothing.
  std::string read(const std::string& name) {
    std::ifstream in(folder.path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) { return std::filesystem::exists(folder.path / name); }

  Thornwick::testing::TempDir folder;
};

}  // namespace

// The offsets set before Enter (shift 3 and 5, one history step) are dumped as 0, so Enter resets
// them before the dump is written. The padding follows from the default 24 lines less the 2 in the
// buffer (24 - 2 = 22). The dump already lists con_savefile among the commands, but its buffer
// holds only two lines, because the saving line is added after the file is written.
TEST_F(ConsoleDumpTest, TypedSaveFileWritesTheStateWithTheOffsetsEnterReset) {
  print("abc");
  enter("fov 1");
  console->shift = 3;
  message("con_prevcmd");
  console->inputLine.clear();
  console->draw(0.0f);  // 24 lines shown, 22 of them padding
  typeText("con_savefile");
  console->shift = 5;
  key('\r');
  EXPECT_EQ(read("console_dump.log"),
            "Ostrel Engine Development Console Dump"
            "\nLog File: console_dump.log"
            "\nCurrent Line: con_savefile"
            "\nNewline Padding: 22"
            "\nDisplayed Console Lines: 24"
            "\nNumber of Lines in Buffer: 2"
            "\nUp/Down Command Offset: 0"
            "\nLeft/Right Buffer Offset: 0"
            "\n\n*** Writing Console Buffer ***\n\n"
            "00000000 abc\n"
            "00000001 fov 1\n"
            "\n*** Writing Command Buffer ***\n\n"
            "fov 1\n"
            "con_savefile\n");
  EXPECT_EQ(console->buffer, (Lines{"00000000 abc\n", "00000001 fov 1\n", "Saving console to file : console_dump.log\n"}));
  EXPECT_EQ(console->lineCounter, 2u);  // the saving line is not counted
  EXPECT_EQ(console->inputLine, "");
  EXPECT_EQ(console->history, (Lines{"fov 1", "con_savefile"}));
}

// Without Enter nothing resets the offsets, so the dump keeps the 2 and 9 set here and the
// half-typed line, and an empty buffer and history leave only the two section headers.
TEST_F(ConsoleDumpTest, ADumpCalledDirectlyWritesTheLineBeingTyped) {
  console->inputLine = "half typed";
  console->historyIndex = 2;
  console->shift = 9;
  console->saveToFile();
  const std::string dump = read("console_dump.log");
  EXPECT_NE(dump.find("\nCurrent Line: half typed\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nUp/Down Command Offset: 2\nLeft/Right Buffer Offset: 9\n"), std::string::npos) << dump;
  EXPECT_TRUE(dump.ends_with("\n\n*** Writing Console Buffer ***\n\n\n*** Writing Command Buffer ***\n\n")) << dump;
}

// With console_dump.log and console_dump_1.log taken, the search moves the run-wide counter to 2
// and writes console_dump_2.log; the old files keep their contents.
TEST_F(ConsoleDumpTest, TakenNamesAreSkippedWithOneCounterForTheRun) {
  folder.write("console_dump.log", "old");
  folder.write("console_dump_1.log", "old");
  enter("con_savefile");
  EXPECT_TRUE(exists("console_dump_2.log"));
  EXPECT_EQ(read("console_dump.log"), "old");
  EXPECT_EQ(read("console_dump_1.log"), "old");
  EXPECT_EQ(dumpCounter, 2u);

  // The next dump goes on from 3, even though console_dump_1.log is free now.
  std::filesystem::remove(folder.path / "console_dump_1.log");
  enter("con_savefile");
  EXPECT_TRUE(exists("console_dump_3.log"));
  EXPECT_FALSE(exists("console_dump_1.log"));
  EXPECT_EQ(console->buffer, (Lines{"Saving console to file : console_dump_2.log\n",
                                     "Saving console to file : console_dump_3.log\n"}));
  EXPECT_NE(read("console_dump_3.log").find("\nLog File: console_dump_3.log\n"), std::string::npos);
}

// The default name is tried before the counter: once console_dump.log is removed, the second dump
// takes it and the counter stays at 1.
TEST_F(ConsoleDumpTest, WhenTheDefaultNameIsFreeAgainItIsUsedFirst) {
  folder.write("console_dump.log", "old");
  console->saveToFile();
  EXPECT_TRUE(exists("console_dump_1.log"));
  std::filesystem::remove(folder.path / "console_dump.log");
  console->saveToFile();
  EXPECT_NE(read("console_dump.log").find("\nLog File: console_dump.log\n"), std::string::npos);
  EXPECT_EQ(dumpCounter, 1u);
}

// A folder that does not exist makes the write fail. The error line takes the saving line's place
// in the buffer, no file or folder is made, and the typed line still enters the history.
TEST_F(ConsoleDumpTest, ADumpThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  setWorkingDirectoryOverride((folder.path / "missing").string());
  enter("con_savefile");
  EXPECT_FALSE(exists("missing"));
  EXPECT_EQ(console->buffer, (Lines{"ERROR: Could not save console to file : console_dump.log\n"}));
  EXPECT_EQ(console->history, (Lines{"con_savefile"}));
}
