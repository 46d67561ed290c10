// A bounded mutation driver for the fuzz targets, for builds without
// libFuzzer (the sanitizer build with g++): it takes the files of the given
// folders as seeds (the .nut files, or those with the extensions given by
// -ext=) and feeds the target it is linked with a fixed number of mutated
// inputs from a fixed seed, so a run is repeatable. Tokens inserted by the
// mutations come from a built-in list and, with -dict=FILE, from a libFuzzer
// dictionary too; -binary adds the mutations of binary formats (a 32-bit
// field set to a telling value, the input cut short). The target's
// LLVMFuzzerInitialize, when it has one, runs first, as under libFuzzer. With
// clang, build the targets with -fsanitize=fuzzer instead (tools/fuzz_build.sh).
//
// Usage: driver [-dict=FILE] [-ext=.EXT]... [-binary] <seed folder>... <iterations>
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
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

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
  std::vector<std::string> extensions;
  bool binary = false;
  for (int i = 1; i < argc - 1; i++) {
    if (strncmp(argv[i], "-ext=", 5) == 0) {
      extensions.push_back(argv[i] + 5);
    } else if (strcmp(argv[i], "-binary") == 0) {
      binary = true;
    } else if (strncmp(argv[i], "-dict=", 6) == 0) {
      if (!readDictionary(argv[i] + 6, tokens)) {
        fprintf(stderr, "%s: cannot read the dictionary %s\n", argv[0], argv[i] + 6);
        return 2;
      }
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (folders.empty()) {
    fprintf(stderr, "usage: %s [-dict=FILE] [-ext=.EXT]... [-binary] <seed folder>... <iterations>\n", argv[0]);
    return 2;
  }
  if (extensions.empty()) extensions.push_back(".nut");
  // In name order: the folders' listing order is the file system's.
  std::vector<std::filesystem::path> paths;
  for (const char *folder : folders)
    for (auto &e : std::filesystem::directory_iterator(folder))
      if (std::find(extensions.begin(), extensions.end(), e.path().extension().string()) != extensions.end())
        paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> seeds;
  for (auto &path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    seeds.push_back(ss.str());
  }
  if (seeds.empty()) {  // a pass over nothing would prove nothing
    fprintf(stderr, "%s: no seed files in the folders given\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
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
      switch (rnd() % (binary ? 6 : 4)) {
      case 0: s.erase(pos, 1 + rnd() % 16); break;
      case 1: s.insert(pos, tokens[rnd() % tokens.size()]); break;
      case 2: s[pos] = (char)(rnd() & 0xFF); break;
      case 3: {
        size_t from = rnd() % s.size(), len = rnd() % 64;
        s.insert(pos, s.substr(from, len));
        break;
      }
      case 4: {  // a count, size or offset field made 0, 1, huge or negative
        static const uint32_t telling[] = {0, 1, 2, 0xFF, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u,
                                           0xFFFFFFFFu};
        uint32_t v = telling[rnd() % (sizeof telling / sizeof telling[0])];
        for (size_t b = 0; b < 4 && pos + b < s.size(); b++) s[pos + b] = (char)(v >> (8 * b));
        break;
      }
      default: s.resize(pos); break;
      }
    }
    LLVMFuzzerTestOneInput((const uint8_t *)s.data(), s.size());
  }
  printf("fuzz: %ld inputs, no finding\n", iterations);
  return 0;
}
