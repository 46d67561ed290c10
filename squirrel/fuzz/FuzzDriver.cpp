// A bounded mutation driver for the compiler fuzz target, for builds without
// libFuzzer (the sanitizer build with g++): it takes the .nut files of a folder
// as seeds and feeds the target a fixed number of mutated inputs from a fixed
// seed, so a run is repeatable. With clang, build CompilerFuzz.cpp with
// -fsanitize=fuzzer instead (tools/fuzz_squirrel.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s <seed folder> <iterations>\n", argv[0]);
    return 2;
  }
  std::vector<std::string> seeds;
  for (auto &e : std::filesystem::directory_iterator(argv[1])) {
    if (e.path().extension() != ".nut") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    seeds.push_back(ss.str());
  }
  if (seeds.empty()) seeds.push_back("local a = 1;");
  long iterations = atol(argv[2]);
  uint32_t state = 12345;
  auto rnd = [&state]() {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFFF;
  };
  static const char *tokens[] = {"(", ")", "{", "}", "[", "]", "class", "function", "local", "yield", "::",
                                 "<-", "</", "/>", "\"", "@\"", "'", "/*", "...", ",", ";", "\n", "0x", "1.e",
                                 "delete", "clone", "typeof", "try", "catch", "throw", "extends", "static"};
  for (long it = 0; it < iterations; it++) {
    std::string s = seeds[rnd() % seeds.size()];
    int edits = 1 + (int)(rnd() % 8);
    for (int k = 0; k < edits && !s.empty(); k++) {
      size_t pos = rnd() % s.size();
      switch (rnd() % 4) {
      case 0: s.erase(pos, 1 + rnd() % 16); break;
      case 1: s.insert(pos, tokens[rnd() % (sizeof tokens / sizeof *tokens)]); break;
      case 2: s[pos] = (char)(rnd() & 0xFF); break;
      default: {
        size_t from = rnd() % s.size(), len = rnd() % 64;
        s.insert(pos, s.substr(from, len));
        break;
      }
      }
    }
    LLVMFuzzerTestOneInput((const uint8_t *)s.data(), s.size());
  }
  printf("fuzz: %ld inputs, no finding\n", iterations);
  return 0;
}
