// A bounded, repeatable stand-in for the fuzz target that runs with every
// test run: mutations of the fixtures and the table inputs, built from the
// characters that matter to the syntax, must read without fault and survive
// the round trip.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DataFuzzCheck.h"
#include "core/Random.h"

using namespace Thornwick;

namespace {

const char* const kPieces[] = {"{", "}", ":", "|", "=", ",", "\n", "\r\n", "\xFF", " ", "\t", "{}", "-", "1.5",
                               "e", "0", "Text:", "vec3:", "Quat:", "s32:", "u1:", "ch:", "Color:", "|Text\n",
                               "|f32\n", "{\n", "\n}\n", "ShapeCube", "Red", "999999999999999999999"};

std::string fileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string mutate(std::string text) {
  const int edits = 1 + nextRandom() % 6;
  for (int e = 0; e < edits; ++e) {
    const size_t at = text.empty() ? 0 : static_cast<size_t>(nextRandom()) % (text.size() + 1);
    switch (nextRandom() % 4) {
      case 0:
        text.insert(at, kPieces[nextRandom() % std::size(kPieces)]);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + nextRandom() % 8);
        break;
      case 2:
        if (at < text.size()) text[at] = static_cast<char>(nextRandom() & 0xFF);
        break;
      default:
        text.resize(at);  // cut short
        break;
    }
  }
  return text;
}

}  // namespace

TEST(DataReaderMutation, MutatedInputsReadWithoutFaultAndRoundTrip) {
  const std::vector<std::string> seeds = {
      fileText("tests/objects/data/crate.gof"),
      fileText("tests/objects/data/saved_level"),
      "n\n{\nl|Text\n{\n{a\n}\nvec3:p=1 2, 3\nf32:m=1.5f\n}\n",
  };
  seedRandom(2024);
  ::testing::internal::CaptureStderr();  // bad inputs are reported there, as they should be
  int failures = 0;
  std::string firstFailure;
  for (int i = 0; i < 10000; ++i) {
    const std::string input = mutate(seeds[i % seeds.size()]);
    if (!Thornwick::testing::dataFileRoundTripHolds(input) && failures++ == 0) firstFailure = input;
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(failures, 0) << "first failing input:\n" << firstFailure;
}
