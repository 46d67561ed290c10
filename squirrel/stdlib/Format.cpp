/*
 * Implements formatText by walking the format once and copying plain characters. Each conversion
 * is parsed into a printf directive string of flags, width and precision. That string goes to
 * snprintf through appendPrintf, except for %s, which is padded and cut here. Arguments are pulled
 * from FormatArguments by index, one per conversion and in order. Parsing stops at the first
 * error, leaving out partly filled.
 */
#include "squirrel/stdlib/Format.h"

#include "squirrel/stdlib/Numbers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sqstd {

namespace {

// Formats one value through the C library with the conversion `directive`.
template <typename T>
void appendPrintf(std::string& out, const std::string& directive, T value) {
  char small[128];
  // snprintf returns the full length the text needs, whatever actually fits, so one call tells
  // whether the stack buffer was big enough.
  int n = std::snprintf(small, sizeof small, directive.c_str(), value);
  // A negative count means the C library refused the conversion, and nothing is appended.
  if (n < 0) return;
  if (n < static_cast<int>(sizeof small)) {
    out.append(small, n);
    return;
  }
  // Only %s with a long argument or %f of a huge float get here.
  size_t at = out.size();
  // The extra byte is room for the terminating zero that snprintf always writes, and it is trimmed
  // off again below; a 200-character result first grows out by 201 and ends 200 longer.
  out.resize(at + n + 1);
  std::snprintf(&out[at], n + 1, directive.c_str(), value);
  out.resize(at + n);
}

bool digits(std::string_view f, size_t& i, std::string& directive) {
  size_t start = i;
  while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) directive += f[i++];
  // The whole run of digits is consumed and copied, but more than two fails: "%123d" is refused,
  // while no digits at all are accepted.
  return i - start <= 2;
}

}  // namespace

bool formatText(std::string_view f, FormatArguments& args, std::string& out, std::string& error) {
  int next = 0;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    // "%%" emits a single percent sign and takes no argument.
    if (i < f.size() && f[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::string directive = "%";
    while (i < f.size() && std::strchr("-+ #0", f[i])) directive += f[i++];
    if (!digits(f, i, directive)) {
      error = "width format too long";
      return false;
    }
    if (i < f.size() && f[i] == '.') {
      directive += f[i++];
      if (!digits(f, i, directive)) {
        error = "precision format too long";
        return false;
      }
    }
    // This is a format that ends right after '%', its flags, its width or its precision.
    if (i >= f.size()) {
      error = "invalid format";
      return false;
    }
    // The argument is taken before the conversion is looked at, so "%5%"
    // with nothing left to format says so. The texts are the language's own,
    // spelling included.
    char conv = f[i++];
    FormatValue v;
    if (!args.argument(next++, v)) {
      error = "not enough paramters for the given format string";
      return false;
    }
    if (!std::strchr("diouxXceEfgGs", conv)) {
      error = "invalid format";
      return false;
    }
    switch (conv) {
      case 's':
        if (v.kind != FormatValue::Kind::String) {
          error = "string expected for the specified format";
          return false;
        }
        {
          // As printf does, the text ends at a zero byte.
          bool left = directive.find('-') != std::string::npos;
          size_t dot = directive.find('.');
          size_t widthAt = directive.find_first_not_of("%-+ #0");
          // The width starts at the first character after the flags unless that character is the
          // dot, and atoi stops at the dot. For "%-8.3s" with "abcdef" this gives width 8, text
          // "abc" and five spaces after it.
          int width = widthAt != std::string::npos && widthAt != dot ? std::atoi(directive.c_str() + widthAt) : 0;
          std::string_view text = v.text.substr(0, v.text.find('\0'));
          // "%.s" gives precision 0 and so an empty text.
          if (dot != std::string::npos) text = text.substr(0, std::atoi(directive.c_str() + dot + 1));
          size_t pad = width > static_cast<int>(text.size()) ? width - text.size() : 0;
          // Padding is always spaces; no flag other than '-' has any effect on %s.
          if (!left) out.append(pad, ' ');
          out.append(text);
          if (left) out.append(pad, ' ');
        }
        break;
      case 'e': case 'E': case 'f': case 'g': case 'G': {
        double d;
        // An integer is widened to double, so %f of 3 prints 3.000000.
        if (v.kind == FormatValue::Kind::Float) d = v.real;
        else if (v.kind == FormatValue::Kind::Integer) d = v.integer;
        else {
          error = "float expected for the specified format";
          return false;
        }
        appendPrintf(out, directive + conv, d);
        break;
      }
      default: {
        int32_t n;
        if (v.kind == FormatValue::Kind::Integer) n = v.integer;
        else if (v.kind == FormatValue::Kind::Float) n = truncateToInt32(v.real);
        else {
          error = "integer expected for the specified format";
          return false;
        }
        // %c prints the low byte only: 321 gives 'A'.
        if (conv == 'c') appendPrintf(out, directive + 'c', static_cast<int>(static_cast<unsigned char>(n)));
        else if (conv == 'd' || conv == 'i') appendPrintf(out, directive + conv, static_cast<int>(n));
        else appendPrintf(out, directive + conv, static_cast<unsigned>(n));
        break;
      }
    }
  }
  return true;
}

}  // namespace sqstd
