/*
 * Drives formatText directly with a list of typed values, checking printf-style output and the
 * error text for each kind of mistake, prefixed by run with "error: ".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "squirrel/stdlib/Format.h"

using sqstd::FormatValue;

namespace {

// Answers the formatter's request for value n. Past the end it returns false, which formatText
// reports as too few parameters.
class List : public sqstd::FormatArguments {
 public:
  explicit List(std::vector<FormatValue> values) : values_(std::move(values)) {}
  bool argument(int n, FormatValue& out) override {
    if (n >= static_cast<int>(values_.size())) return false;
    out = values_[n];
    return true;
  }

 private:
  std::vector<FormatValue> values_;
};

// Each helper fills only the field of its kind; Other carries nothing and stands for a value of no
// printable type.
FormatValue I(int32_t v) { return {FormatValue::Kind::Integer, v, 0, {}}; }
FormatValue F(double v) { return {FormatValue::Kind::Float, 0, v, {}}; }
FormatValue S(std::string_view v) { return {FormatValue::Kind::String, 0, 0, v}; }
FormatValue T() { return {FormatValue::Kind::Other, 0, 0, {}}; }

std::string run(const char* fmt, std::vector<FormatValue> args) {
  List list(std::move(args));
  std::string out, error;
  if (!sqstd::formatText(fmt, list, out, error)) return "error: " + error;
  return out;
}

}  // namespace

TEST(Format, Conversions) {
  struct Case { const char* fmt; std::vector<FormatValue> args; std::string expected; };
  const Case cases[] = {
      {"plain %% text", {}, "plain % text"},
      {"%d|%i|%5d|%-5d|%05d|%+d", {I(42), I(-7), I(3), I(3), I(3), I(3)}, "42|-7|    3|3    |00003|+3"},
      {"%d", {F(3.99)}, "3"},
      {"%d", {F(-3.99)}, "-3"},
      {"%x %X %o %u", {I(255), I(255), I(8), I(-1)}, "ff FF 10 4294967295"},
      {"%#x %x", {I(255), I(-1)}, "0xff ffffffff"},
      {"%c%c", {I('o'), F(107.0)}, "ok"},
      {"%f %.2f %e %g %G", {F(1.5), F(3.14159), F(1500.0), F(0.0001), F(1e20)},
       "1.500000 3.14 1.500000e+03 0.0001 1E+20"},
      {"%.3f", {I(2)}, "2.000"},
      {"[%s] [%5s] [%-5s] [%.2s]", {S("abc"), S("ab"), S("ab"), S("abc")}, "[abc] [   ab] [ab   ] [ab]"},
      {"%s!", {S(std::string_view("a\0b", 3))}, "a!"},  // as printf, the text ends at a zero byte
      {"%99d", {I(1)}, std::string(98, ' ') + "1"},
  };
  // %d truncates floats toward zero (3.99 gives 3, -3.99 gives -3). %u prints -1 as 4294967295,
  // and widths up to 99 are accepted.
  for (const Case& c : cases) EXPECT_EQ(run(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(Format, ErrorsNameTheProblem) {
  struct Case { const char* fmt; std::vector<FormatValue> args; const char* expected; };
  const Case cases[] = {
      {"%d %d", {I(1)}, "error: not enough paramters for the given format string"},
      {"%5%", {}, "error: not enough paramters for the given format string"},
      {"%s", {I(1)}, "error: string expected for the specified format"},
      {"%d", {S("1")}, "error: integer expected for the specified format"},
      {"%f", {T()}, "error: float expected for the specified format"},
      {"%q", {I(1)}, "error: invalid format"},
      {"%*d", {I(1), I(2)}, "error: invalid format"},
      {"abc %", {}, "error: invalid format"},
      {"%100d", {I(1)}, "error: width format too long"},
      {"%.100f", {F(1)}, "error: precision format too long"},
  };
  // %5% consumes no value and still reports too few parameters. A trailing %, a * width and an
  // unknown letter are all invalid formats. Widths and precisions of 100 or more are refused.
  for (const Case& c : cases) EXPECT_EQ(run(c.fmt, c.args), c.expected) << c.fmt;
}
