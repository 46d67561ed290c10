#pragma once
// The small text functions that every line-oriented reader of the engine
// shares: the configuration file, the console, the data files, the level
// list, the mesh lists and the menu list.
//
// What they keep true:
// - Blanks are exactly tab, line feed and space. Carriage return is not a
//   blank; a CR LF line end never reaches these functions, because
//   `openInputFile` turns it into LF (the game's files were written on a
//   platform whose text mode does that).
// - A byte 0xFF ends a line for `readLine`, `readUntil` and `lineContains`
//   and ends a block for `blockContinues`. It is recognised as a byte value
//   (the stream's int result 255), never by comparing a char with EOF, so a
//   0xFF byte and the end of the input are always told apart.
// - `readLine` and `readUntil` return their text without trailing blanks.
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>

namespace Thornwick {

// The byte that ends a line and a block like a line feed or a close does.
constexpr int kLineEndByte = 0xFF;

// True for tab, line feed and space (an int result of istream::get/peek).
constexpr bool isBlank(int c) { return c == '\t' || c == '\n' || c == ' '; }

// A text file read whole when it is opened, with every CR LF turned into LF.
// An unopened or failed-to-open file is a stream in the failed state, so
// readers that loop "while the stream is good" read nothing from it.
class TextInput : public std::istringstream {
 public:
  // The most bytes a text file may hold unless its reader says otherwise
  // (the data files' limit, os::limits::kTextData).
  static const std::uint64_t kDefaultLimit;

  TextInput();
  explicit TextInput(std::string_view path, std::uint64_t limit = kDefaultLimit);
  TextInput(TextInput&&) = default;
  TextInput& operator=(TextInput&&) = default;

  // Reads `path` whole (through the platform's whole-file reader, so '\\'
  // works as a separator); an empty path leaves the stream unopened. A file
  // that cannot be read, or holds more than `limit` bytes, leaves it
  // unopened too, and error() says why.
  void open(std::string_view path, std::uint64_t limit = kDefaultLimit);
  // Takes text already in memory as if it were the file's bytes.
  void openText(std::string bytes);
  void close();
  bool is_open() const { return opened; }
  // Why the last open failed, in words that follow the file's name ("it is
  // missing", "it is a folder, not a file"...); empty when it opened.
  const std::string& error() const { return why; }

  // The 1-based line of a position in the text (for messages about it).
  int lineAt(std::streampos position) const;

 private:
  bool opened = false;
  std::string why;
};

// A stream on the file, opened for reading as text; an empty path leaves it
// unopened. Test it with good() or is_open().
TextInput openInputFile(std::string_view path);

// While the stream is good, consumes tab, line feed and space; stops before
// any other character (or at the end, which leaves the stream not good).
void skipBlanks(std::istream& in);

// If the stream is good, skips blanks; reads one character, and when it is
// `open` reads the next one instead. When that character is `close`, the
// end of the input or a 0xFF byte, returns false (the character is used up);
// otherwise puts it back and returns true. So the opening brace is optional
// and a block ends at its close or at the end of the input.
bool blockContinues(std::istream& in, char open, char close);

// If the stream is good, skips blanks; then collects characters until
// `delimiter`, a line feed, a 0xFF byte or the end of the input (the one that
// ends it is consumed and not kept) and returns them without trailing blanks.
std::string readUntil(std::istream& in, char delimiter);

// Whether `c` occurs in the rest of the current line (up to a line feed, a
// 0xFF byte or the end of the input). Consumes nothing and leaves the
// stream's state as it was; it looks ahead by seeking, so the stream must be
// seekable (a TextInput or a string stream is).
bool lineContains(std::istream& in, char c);

// If the stream is good, skips blanks (line feeds included, so an empty line
// is passed over); then collects characters until a line feed, a 0xFF byte
// or the end of the input (the terminator is consumed, not kept) and returns
// them without trailing blanks. At the end of the input: the empty text.
std::string readLine(std::istream& in);

// The text without trailing space, tab and line feed. A text made only of
// those characters is returned unchanged.
std::string trimRight(std::string text);

// Skips blanks, then the stream's own extraction of a number of type T
// (decimal integers, float or double). On a failed extraction the stream is
// left failed and the result is 0.
template <class T>
T readNumber(std::istream& in) {
  static_assert(sizeof(T) > 1, "one-byte values are read as characters, not numbers");
  skipBlanks(in);
  T value{};
  if (!(in >> value)) value = T{};
  return value;
}

inline float readFloat(std::istream& in) { return readNumber<float>(in); }

}  // namespace Thornwick
