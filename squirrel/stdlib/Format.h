#pragma once
// printf-style formatting for the string library's `format`. A conversion is
// '%', flags from "-+ #0", a width and a precision of at most two digits each
// (there is no '*'), and one of d i o u x X c e E f g G s %. Each conversion
// takes the next argument: integer conversions accept integers and floats
// (truncated toward zero), float conversions accept both, %s only a string
// (no implicit conversion). Integers are 32-bit, as in the scripts.
#include <cstdint>
#include <string>
#include <string_view>

namespace sqstd {

struct FormatValue {
  enum class Kind { Integer, Float, String, Other } kind = Kind::Other;
  int32_t integer = 0;
  double real = 0;
  std::string_view text;
};

// Where the arguments come from; `n` counts from 0.
class FormatArguments {
 public:
  virtual ~FormatArguments() = default;
  virtual bool argument(int n, FormatValue& out) = 0;  // false when there is none
};

// Appends the formatted text to `out`; on failure returns false with `error`
// set and `out` unspecified.
bool formatText(std::string_view format, FormatArguments& args, std::string& out, std::string& error);

}  // namespace sqstd
