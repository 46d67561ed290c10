// soundbank: the sound designer's companion to the text banks described in
// platform/audio/SoundEngine.h.
//
//   soundbank check <sound folder> <bank>...
//       Loads "Init.bnk" and then each bank, in order, from the folder (and
//       its "English(US)" folder) exactly as the game does, and prints
//       "ok <bank>" or the first error of each bank; then decodes every media
//       file whole (the game decodes them only as they play) and prints an
//       error for each damaged one. Exits 1 when anything fails.
//   soundbank tone <file.ogg> <seconds> <hz>
//       Writes a mono sine tone as Ogg Vorbis, a stand-in until the real
//       recording exists.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/SoundEngine.h"
#include "platform/os/Files.h"

using namespace Thornwick;

namespace {

int usage() {
  std::fputs(
      "usage: soundbank check <sound folder> <bank>...\n"
      "       soundbank tone <file.ogg> <seconds> <hz>\n",
      stderr);
  return 2;
}

int check(const std::string& folder, int count, char** banks) {
  audio::SoundEngine engine;
  audio::EngineSettings settings;
  settings.basePath = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
  engine.init(settings, std::make_unique<audio::RecordingOutput>());
  int failures = 0;
  auto load = [&](const std::string& bank) {
    // A bank the game would load without some of its media is no good bank.
    const bool loaded = engine.loadBank(bank) == audio::Result::Success;
    for (const std::string& warning : engine.lastWarnings()) std::printf("error %s\n", warning.c_str());
    failures += int(engine.lastWarnings().size());
    if (loaded && engine.lastWarnings().empty()) {
      std::printf("ok %s\n", bank.c_str());
    } else if (!loaded) {
      std::printf("error %s\n", engine.lastError().c_str());
      ++failures;
    }
  };
  load("Init.bnk");
  for (int i = 0; i < count; ++i)
    if (std::string(banks[i]) != "Init.bnk") load(banks[i]);
  for (const std::string& name : engine.mediaNames()) {
    const audio::Media* media = engine.findMedia(name);
    std::vector<std::int16_t> samples;
    std::string why;
    if (!audio::decodeOgg(*media->bytes, samples, why)) {
      std::printf("error media \"%s\" (\"%s\"): %s\n", name.c_str(), media->path.c_str(), why.c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}

int tone(const std::string& file, const char* seconds, const char* hz) {
  char* end = nullptr;
  double s = std::strtod(seconds, &end);
  if (*end || s <= 0 || s > 600) return usage();
  double f = std::strtod(hz, &end);
  if (*end || f <= 0 || f > 20000) return usage();
  std::ofstream out = os::openOutput(file, true);
  out << audio::encodeToneOgg(s, f);
  if (!out) {
    std::fprintf(stderr, "soundbank: cannot write \"%s\"\n", file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string command = argv[1];
  if (command == "check" && argc >= 3) return check(argv[2], argc - 3, argv + 3);
  if (command == "tone" && argc == 5) return tone(argv[2], argv[3], argv[4]);
  return usage();
}
