// Figures for the standard libraries' engines, as scripts use them: a regexp
// searched through a page of text, a HUD-style format line, numbers written
// into a blob.
#include <benchmark/benchmark.h>

#include <string>

#include "squirrel/stdlib/BlobBuffer.h"
#include "squirrel/stdlib/Format.h"
#include "squirrel/stdlib/Regex.h"

namespace {

// A sentence repeated 64 times, then a contact line: only that final line holds an "@", so every
// search must scan almost the whole page before it can match.
std::string page() {
  std::string text;
  for (int i = 0; i < 64; ++i) text += "the boss fight has three phases and a laser, ";
  return text + "contact: arena@quarrymoor.org";
}

void RegexSearchThroughAPage(benchmark::State& state) {
  const char* error = "";
  auto rex = sqstd::Regex::compile("(\\w+)@(\\w+)\\.(com|org)", error);
  std::string text = page();
  int b, e;
  for (auto _ : state) benchmark::DoNotOptimize(rex->search(text.data(), text.data() + text.size(), b, e));
  // Bytes are the page's length per round, so the figure reads as search throughput.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(RegexSearchThroughAPage);

void RegexWholeMatchOfAShortName(benchmark::State& state) {
  const char* error = "";
  auto rex = sqstd::Regex::compile("[a-z_]+[0-9]*", error);
  std::string name = "platform_light12";
  for (auto _ : state) benchmark::DoNotOptimize(rex->match(name.data(), name.data() + name.size()));
}
BENCHMARK(RegexWholeMatchOfAShortName);

class Three : public sqstd::FormatArguments {
 public:
  // Answers by index: 0, 1 and 2 give a string, an integer and a float, in the order of the
  // format's %s, %d and %f; any other index returns false.
  bool argument(int n, sqstd::FormatValue& out) override {
    using K = sqstd::FormatValue::Kind;
    if (n == 0) out = {K::String, 0, 0, "health"};
    else if (n == 1) out = {K::Integer, 87, 0, {}};
    else if (n == 2) out = {K::Float, 0, 12.345, {}};
    else return false;
    return true;
  }
};

void FormatAHudLine(benchmark::State& state) {
  Three args;
  std::string out, error;
  for (auto _ : state) {
    // Clearing each round makes every pass format into an empty string instead of appending to the
    // last result.
    out.clear();
    sqstd::formatText("%s: %3d%% (%.1f s)", args, out, error);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(FormatAHudLine);

void BlobWriteInts(benchmark::State& state) {
  for (auto _ : state) {
    // The blob starts empty inside the loop, so each round also pays for its growth to 1024
    // four-byte ints.
    sqstd::BlobBuffer blob;
    for (int32_t i = 0; i < 1024; ++i) blob.write(&i, sizeof i);
    benchmark::DoNotOptimize(blob.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BlobWriteInts);

}  // namespace
