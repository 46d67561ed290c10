// A bounded mutation driver for the fuzz targets, for builds without
// libFuzzer (the sanitizer build with g++): it takes the .nut files of the
// given folders as seeds and feeds the target it is linked with (the compiler
// or the VM) a fixed number of mutated inputs from a fixed seed, so a run is
// repeatable. Tokens inserted by the mutations come from a built-in list and,
// with -dict=FILE, from a libFuzzer dictionary too. With clang, build the
// targets with -fsanitize=fuzzer instead (tools/fuzz_squirrel.sh).
//
// Usage: driver [-dict=FILE] <seed folder>... <iterations>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// The quoted entries of a libFuzzer dictionary (name="text" or "text"), with
// \\, \" and \xNN escapes; comments and blank lines are skipped.
bool readDictionary(const char *path, std::vector<std::string> &tokens) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    size_t open = line.find('"'), close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
    std::string token;
    for (size_t i = open + 1; i < close; i++) {
      if (line[i] != '\\' || i + 1 >= close) {
        token += line[i];
      } else if (line[i + 1] == 'x' && i + 3 < close) {
        token += (char)strtol(line.substr(i + 2, 2).c_str(), nullptr, 16);
        i += 3;
      } else {
        token += line[++i];
      }
    }
    if (!token.empty()) tokens.push_back(token);
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> tokens = {"(", ")", "{", "}", "[", "]", "class", "function", "local", "yield", "::",
                                     "<-", "</", "/>", "\"", "@\"", "'", "/*", "...", ",", ";", "\n", "0x", "1.e",
                                     "delete", "clone", "typeof", "try", "catch", "throw", "extends", "static"};
  std::vector<const char *> folders;
  for (int i = 1; i < argc - 1; i++) {
    if (strncmp(argv[i], "-dict=", 6) == 0) {
      if (!readDictionary(argv[i] + 6, tokens)) {
        fprintf(stderr, "%s: cannot read the dictionary %s\n", argv[0], argv[i] + 6);
        return 2;
      }
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (folders.empty()) {
    fprintf(stderr, "usage: %s [-dict=FILE] <seed folder>... <iterations>\n", argv[0]);
    return 2;
  }
  // In name order: the folders' listing order is the file system's.
  std::vector<std::filesystem::path> paths;
  for (const char *folder : folders)
    for (auto &e : std::filesystem::directory_iterator(folder))
      if (e.path().extension() == ".nut") paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> seeds;
  for (auto &path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    seeds.push_back(ss.str());
  }
  if (seeds.empty()) seeds.push_back("local a = 1;");
  long iterations = atol(argv[argc - 1]);
  uint32_t state = 12345;
  auto rnd = [&state]() {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFFF;
  };
  for (long it = 0; it < iterations; it++) {
    std::string s = seeds[rnd() % seeds.size()];
    int edits = 1 + (int)(rnd() % 8);
    for (int k = 0; k < edits && !s.empty(); k++) {
      size_t pos = rnd() % s.size();
      switch (rnd() % 4) {
      case 0: s.erase(pos, 1 + rnd() % 16); break;
      case 1: s.insert(pos, tokens[rnd() % tokens.size()]); break;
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
