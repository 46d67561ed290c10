#include "core/TextStream.h"

#include <algorithm>

#include "platform/os/Files.h"

namespace Thornwick {

namespace {

using Traits = std::istream::traits_type;

// Whether the int result of get() ends a line.
bool endsLine(int c) { return c == '\n' || c == kLineEndByte || c == Traits::eof(); }

// The file's bytes with every CR that stands right before an LF removed, as
// the text-mode reading of the game's original platform did. A lone CR stays.
std::string withLineFeeds(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

const std::uint64_t TextInput::kDefaultLimit = os::limits::kTextData;

TextInput::TextInput() { setstate(std::ios::failbit); }

TextInput::TextInput(std::string_view path, std::uint64_t limit) : TextInput() { open(path, limit); }

void TextInput::open(std::string_view path, std::uint64_t limit) {
  close();
  if (path.empty()) return;
  std::string bytes;
  why = os::readWholeFile(path, bytes, limit);
  if (!why.empty()) return;
  openText(std::move(bytes));
}

void TextInput::openText(std::string bytes) {
  str(withLineFeeds(std::move(bytes)));
  clear();
  opened = true;
}

void TextInput::close() {
  why.clear();
  str(std::string());
  clear();
  setstate(std::ios::failbit);
  opened = false;
}

int TextInput::lineAt(std::streampos position) const {
  std::string_view text = rdbuf()->view();
  const std::streamoff offset = position;
  size_t end = offset < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(offset));
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
}

TextInput openInputFile(std::string_view path) { return TextInput(path); }

void skipBlanks(std::istream& in) {
  while (in.good() && isBlank(in.peek())) in.get();
}

bool blockContinues(std::istream& in, char open, char close) {
  if (in.good()) skipBlanks(in);
  int c = in.get();
  if (c == Traits::to_int_type(open)) {
    // Blanks after the opening brace too, so that an empty block written over
    // two lines ends at its '}' instead of reading it as a node named "}"
    // that would swallow everything after it.
    skipBlanks(in);
    c = in.get();
  }
  if (c == Traits::to_int_type(close) || c == Traits::eof() || c == kLineEndByte) return false;
  in.unget();
  return true;
}

std::string readUntil(std::istream& in, char delimiter) {
  if (in.good()) skipBlanks(in);
  std::string text;
  for (int c = in.get(); c != Traits::to_int_type(delimiter) && !endsLine(c); c = in.get())
    text.push_back(Traits::to_char_type(c));
  return trimRight(std::move(text));
}

bool lineContains(std::istream& in, char wanted) {
  if (!in.good()) return false;
  // Looked up on the buffer itself, so the stream's state flags stay as they are.
  std::streambuf* buffer = in.rdbuf();
  const std::streampos start = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
  bool found = false;
  for (int c = buffer->sgetc(); !endsLine(c); c = buffer->snextc()) {
    if (c == Traits::to_int_type(wanted)) {
      found = true;
      break;
    }
  }
  buffer->pubseekpos(start, std::ios::in);
  return found;
}

std::string readLine(std::istream& in) {
  if (in.good()) skipBlanks(in);
  std::string text;
  for (int c = in.get(); !endsLine(c); c = in.get()) text.push_back(Traits::to_char_type(c));
  return trimRight(std::move(text));
}

std::string trimRight(std::string text) {
  size_t end = text.size();
  while (end > 0 && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end == 0) return text;
  text.resize(end);
  return text;
}

}  // namespace Thornwick
