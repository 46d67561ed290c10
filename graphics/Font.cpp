/*
 * Reads a BMFont text descriptor into the glyph and kerning tables. load reads the file and passes
 * its text to loadText, which splits it into lines. readLine splits each line into key=value words
 * with tokens and converts numbers strictly with number. fault keeps the first problem and counts
 * all of them. Both entry points call clear first, so each load replaces the last one completely.
 */
#include "graphics/Font.h"

#include <charconv>

#include "platform/os/Debug.h"
#include "platform/os/Files.h"

namespace Thornwick {

namespace {

// A fixed ASCII set that does not depend on the locale. Because '\r' counts as a space, lines
// ending in CRLF read the same as lines ending in LF.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Runs of spaces collapse, so "a  b" gives two words, and a blank line gives an empty vector.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole value must be the number: "12px" is no number.
template <class T>
bool number(std::string_view text, T& out) {
  T value{};
  const char* end = text.data() + text.size();
  // from_chars rejects leading spaces and a '+' sign, so "+5" is no number. On failure `out` stays
  // untouched, which is what leaves a bad field as it was.
  auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end) return false;
  out = value;
  return true;
}

}  // namespace

// 256 × 256 = 65536 amounts, all zero, so every pair can be looked up without a bounds check.
Font::Font() : kerning((size_t)kCodes * kCodes, 0.0f) {}

void Font::clear() {
  std::fill(kerning.begin(), kerning.end(), 0.0f);
  glyphs.fill(Glyph{});
  lineHeight = scaleW = scaleH = outline = 0;
  face.clear();
  error.clear();
  faults = 0;
}

bool Font::load(const std::string& path) {
  clear();
  std::string text;
  // An empty reason means the read succeeded.
  if (std::string why = os::readWholeFile(path, text, os::limits::kFont); !why.empty()) {
    error = why;
    os::debugOutputOnce("Font file " + os::quoted(path) + ": " + why + "; text in that font is not drawn\n");
    return false;
  }
  loadText(text, path);
  return true;
}

void Font::loadText(std::string_view text, const std::string& name) {
  clear();
  bool sawFontLine = false;
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline runs to the end of the text; at then becomes size + 1 and the
    // loop ends.
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    std::vector<std::string_view> words = tokens(line);
    if (words.empty()) continue;
    if (words[0] == "common" || words[0] == "char") sawFontLine = true;
    // The continue above guarantees readLine at least one word, so its words[0] is always valid.
    readLine(line, number);
  }
  if (!sawFontLine) fault(0, "not a BMFont text file: it has no \"common\" or \"char\" line");
  if (faults == 0) return;
  std::string report = "Font file " + os::quoted(name) + ", " + error;
  if (faults > 1) report += " (" + std::to_string(faults) + " faults in all)";
  os::debugOutput(report + "\n");
}

void Font::fault(int line, const std::string& what) {
  if (faults++ == 0) error = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
}

void Font::readLine(std::string_view line, int lineNumber) {
  std::vector<std::string_view> words = tokens(line);
  const std::string_view kind = words[0];
  const bool info = kind == "info", common = kind == "common", character = kind == "char",
             kerningLine = kind == "kerning";
  if (!info && !common && !character && !kerningLine) return;

  int32_t glyphIndex = 0;
  int32_t first = 0, second = 0;
  float amount = 0;
  bool skipLine = false;
  for (size_t i = 1; i < words.size() && !skipLine; ++i) {
    const size_t equals = words[i].find('=');
    // A word without '=' is ignored, so stray words cannot end the line.
    if (equals == std::string_view::npos) continue;
    const std::string_view key = words[i].substr(0, equals), value = words[i].substr(equals + 1);
    auto readFloat = [&](float& field) {
      if (!number(value, field))
        fault(lineNumber, "\"" + std::string(key) + "\" is not a number: \"" + std::string(value) + "\"");
    };
    auto readInt = [&](int32_t& field) {
      if (!number(value, field))
        fault(lineNumber, "\"" + std::string(key) + "\" is not a whole number: \"" + std::string(value) + "\"");
    };
    if (info) {
      if (key == "face") {
        std::string_view quoted = value;
        // One leading quote is removed, and the face ends at the next quote, or at the end of the
        // word if there is none.
        if (!quoted.empty() && quoted[0] == '"') quoted.remove_prefix(1);
        face = std::string(quoted.substr(0, quoted.find('"')));
      } else if (key == "outline") {
        readFloat(outline);
      }
    } else if (common) {
      if (key == "lineHeight") readFloat(lineHeight);
      else if (key == "scaleW") readFloat(scaleW);
      else if (key == "scaleH") readFloat(scaleH);
    } else if (character) {
      if (key == "id") {
        // Keys apply in their order: those before "id" fill glyph 0.
        int32_t id = 0;
        if (!number(value, id) || id < 0 || id >= kCodes) {
          fault(lineNumber, "char id \"" + std::string(value) + "\" is no code from 0 to 255; the line is skipped");
          skipLine = true;
        } else {
          glyphIndex = id;
        }
      } else {
        Glyph& glyph = glyphs[glyphIndex];
        if (key == "x") readFloat(glyph.x);
        else if (key == "y") readFloat(glyph.y);
        else if (key == "width") readFloat(glyph.width);
        else if (key == "height") readFloat(glyph.height);
        else if (key == "xoffset") readFloat(glyph.xoffset);
        else if (key == "yoffset") readFloat(glyph.yoffset);
        else if (key == "xadvance") readInt(glyph.xadvance);
        else if (key == "page") readInt(glyph.page);
      }
    } else {
      if (key == "first" || key == "second") {
        // A bad "first" or "second" skips the whole line. A bad "amount" is only counted: it stays
        // 0, and the pair is still stored.
        if (!number(value, key == "first" ? first : second)) {
          fault(lineNumber, "kerning \"" + std::string(key) + "\" is not a whole number: \"" + std::string(value) +
                                "\"; the line is skipped");
          skipLine = true;
        }
      } else if (key == "amount") {
        readFloat(amount);
      }
    }
  }
  if (skipLine) return;
  if (kerningLine) {
    // Checked after the loop because "first" and "second" may come in any order, and a key that is
    // missing stays 0.
    if (first < 0 || first >= kCodes || second < 0 || second >= kCodes) {
      fault(lineNumber, "kerning pair " + std::to_string(first) + ", " + std::to_string(second) +
                            " lies outside 0 to 255; the line is skipped");
      return;
    }
    // For example, first=65, second=86, amount=-2 stores -2 at 65 × 256 + 86 = 16726. A later line
    // for the same pair overwrites it.
    kerning[(size_t)first * kCodes + second] = amount;
  }
}

}  // namespace Thornwick
