/*
 * Checks the text-stream helpers that read lines and tokens: skipping blanks, trimming the right
 * end, ending a line at a line feed or at 0xFF, looking ahead without consuming, and reading
 * numbers that give zero on failure. Most cases are tables fed through fresh string streams. The
 * file cases write their bytes into a scratch folder made in SetUp and removed in TearDown, and
 * open them with openInputFile, which turns CRLF into LF and maps stream offsets to line numbers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/TextStream.h"

using namespace Thornwick;

namespace {

// Every line readLine gives until the stream stops being good.
std::vector<std::string> allLines(std::istream& in) {
  std::vector<std::string> lines;
  while (in.good()) {
    // Blanks are skipped before the good() check so that trailing blanks and empty lines add no
    // final empty entry: "blanks only" gives {}, not {""}.
    skipBlanks(in);
    if (!in.good()) break;
    lines.push_back(readLine(in));
  }
  return lines;
}

// A scratch folder for file fixtures, removed afterwards.
class TextStreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the test name and the process id, so neither two tests nor two test
    // processes share one folder.
    dir = std::filesystem::temp_directory_path() /
          ("ostrel_text_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    // The unnamed ofstream is closed at the end of this statement, so its bytes are on disk before
    // the path is returned; binary mode writes "\r\n" unchanged.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
  std::filesystem::path dir;
};

}  // namespace

TEST(TextStream, ReadLineTable) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"blank lines, leading and trailing blanks", "\n\n   \nfov 1.0  \n\tcon_lines 30", {"fov 1.0", "con_lines 30"}},
      {"a last line without a line feed", "a\nb", {"a", "b"}},
      {"inner double blanks stay", "bind  x\n", {"bind  x"}},
      {"empty input", "", {}},
      {"blanks only", " \t\n \n", {}},
      {"0xFF splits a line", "fov 1.0\xFF" "con_lines 30\n", {"fov 1.0", "con_lines 30"}},
      {"0xFF right after blanks gives an empty line", "a \xFF\n", {"a"}},
      {"a CR that is not before LF stays", "a\rb\n", {"a\rb"}},
  };
  for (const Case& c : cases) {
    // A fresh stream per case, so no end-of-input state carries over from the previous case.
    std::istringstream in(c.input);
    EXPECT_EQ(allLines(in), c.lines) << c.what;
  }
}

TEST(TextStream, ReadLineAtTheEndGivesEmptyAndTrimRightKeepsAllBlankText) {
  std::istringstream in("last");
  EXPECT_EQ(readLine(in), "last");
  EXPECT_FALSE(in.good());
  // A stream that is no longer good gives an empty line rather than an error.
  EXPECT_EQ(readLine(in), "");
  EXPECT_EQ(trimRight("a \t\n"), "a");
  // Text that is all blanks comes back unchanged, while "a \t\n" loses its trailing blanks.
  EXPECT_EQ(trimRight(" \t"), " \t");
  EXPECT_EQ(trimRight(""), "");
}

TEST(TextStream, ReadUntilStopsAtDelimiterLineEndOr0xFF) {
  std::istringstream in("  vec3 : position = 1\nText:instance\nnext\nab\xFF" "cd");
  EXPECT_EQ(readUntil(in, ':'), "vec3");
  EXPECT_EQ(readUntil(in, '='), "position");
  EXPECT_EQ(readLine(in), "1");
  EXPECT_EQ(readUntil(in, ':'), "Text");
  EXPECT_EQ(readUntil(in, '='), "instance");  // no '=': the token ends at the line end
  EXPECT_EQ(readLine(in), "next");
  // 0xFF ends a token just as a line end does; reading "cd" then runs into the end of input, which
  // is why the stream is no longer good.
  EXPECT_EQ(readUntil(in, ':'), "ab");
  EXPECT_EQ(readUntil(in, ':'), "cd");
  EXPECT_FALSE(in.good());
}

TEST(TextStream, LineContainsLooksAheadWithoutConsuming) {
  std::istringstream in("name|Text\nf32:x=1\nab\xFF:\n");
  EXPECT_TRUE(lineContains(in, '|'));
  EXPECT_FALSE(lineContains(in, ':'));  // the ':' is on the next line
  EXPECT_EQ(readLine(in), "name|Text");
  EXPECT_TRUE(lineContains(in, ':'));
  EXPECT_EQ(readLine(in), "f32:x=1");
  EXPECT_FALSE(lineContains(in, ':'));  // 0xFF ends the line
  // Looking ahead and stopping at 0xFF leaves the stream state as it was.
  EXPECT_TRUE(in.good());

  std::istringstream last("tail:");  // up to the end of the input, state untouched
  EXPECT_TRUE(lineContains(last, ':'));
  EXPECT_TRUE(last.good());
  EXPECT_EQ(readLine(last), "tail:");
}

TEST(TextStream, BlockContinuesTable) {
  struct Case {
    const char* input;
    bool continues;
    int next;  // what the stream gives next
  };
  const Case cases[] = {
      {"{\n a", true, 'a'},   // the first character after '{' and its blanks is put back
      {"{\n }x", false, 'x'},  // an empty block over two lines
      {"  a", true, 'a'},     // the opening brace is optional
      {"{}", false, EOF},     // an empty block on one line
      {"\n }x", false, 'x'},  // the close is consumed
      {"", false, EOF},
      {"{", false, EOF},
      {"\xFF" "a", false, 'a'},
      {"{\xFF" "a", false, 'a'},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    EXPECT_EQ(blockContinues(in, '{', '}'), c.continues) << c.input;
    // Resets any state bits that blockContinues set when the input ran out, so get() reads
    // whatever is left; on exhausted input it still gives EOF.
    in.clear();
    EXPECT_EQ(in.get(), c.next) << c.input;
  }
}

TEST(TextStream, ReadNumberSkipsBlanksAndGivesZeroOnFailure) {
  std::istringstream in(" \n 1.5f");
  EXPECT_FLOAT_EQ(readFloat(in), 1.5f);
  // The float stops before the 'f', which stays in the stream.
  EXPECT_EQ(in.get(), 'f');
  std::istringstream bad("x");
  EXPECT_EQ(readNumber<int32_t>(bad), 0);
  EXPECT_TRUE(bad.fail());
  std::istringstream overflow("70000");
  // 70000 is above 65535, the largest uint16_t, so extraction fails and the result is 0.
  EXPECT_EQ(readNumber<uint16_t>(overflow), 0);
  EXPECT_TRUE(overflow.fail());
}

TEST_F(TextStreamFiles, OpenInputFileReadsCrLfAsLf) {
  std::string path = write("crlf.cfg", "\r\n\r\n   \r\nfov 1.0  \r\n\tcon_lines 30\r\nx\r");
  TextInput in = openInputFile(path);
  ASSERT_TRUE(in.is_open());
  // Only a CR followed by LF is turned into LF; the lone CR at the very end stays part of "x\r".
  EXPECT_EQ(allLines(in), (std::vector<std::string>{"fov 1.0", "con_lines 30", "x\r"}));
}

TEST_F(TextStreamFiles, OpenInputFileTakesBackslashesAndCountsLines) {
  write("a.txt", "one\r\ntwo\r\nthree");
  // The file is named with a backslash separator, which openInputFile accepts in place of a slash.
  std::string path = dir.string() + "\\a.txt";
  TextInput in = openInputFile(path);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(readLine(in), "one");
  EXPECT_EQ(in.lineAt(in.tellg()), 2);
  EXPECT_EQ(in.lineAt(0), 1);
}

TEST_F(TextStreamFiles, MissingFileAndEmptyPathGiveAFailedStream) {
  for (const std::string& path : {(dir / "missing.cfg").string(), std::string()}) {
    TextInput in = openInputFile(path);
    EXPECT_FALSE(in.is_open()) << path;
    EXPECT_FALSE(in.good()) << path;
    EXPECT_TRUE(allLines(in).empty());
    EXPECT_EQ(readLine(in), "");
  }
  // An empty file opens but gives no lines, unlike a missing file, which does not open.
  TextInput empty = openInputFile(write("empty.cfg", ""));
  EXPECT_TRUE(empty.is_open());
  EXPECT_TRUE(allLines(empty).empty());
}
