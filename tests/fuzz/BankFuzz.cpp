// Sound banks: any text is loaded as a bank after the shipped Init.bnk, in a
// folder holding the shipped media. A bank that loads has every event it
// names posted on an object and on none, every state and switch it names
// set, its triggers pulled and the audio rendered; once it is unloaded, none
// of its events plays any more.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/audio/SoundEngine.h"

using namespace Thornwick::audio;

namespace {

std::filesystem::path folder;

// The words of the lines that start with `kind`.
std::vector<std::vector<std::string>> linesOf(const std::string& text, const std::string& kind) {
  std::vector<std::vector<std::string>> found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() >= 2 && words[0] == kind) found.push_back(words);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = fuzzing::beginProcess("bank");
  for (const auto& entry : std::filesystem::directory_iterator(OSTREL_ASSETS_DIR "/sound"))
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzzing::writeFile(folder / "Fuzz.bnk", text);
  SoundEngine engine;
  auto output = std::make_unique<RecordingOutput>();
  output->step = 0.25;
  EngineSettings settings;
  settings.basePath = folder.string() + "/";
  settings.maxVoices = 8;
  if (engine.init(settings, std::move(output)) != Result::Success) fuzzing::broken("no engine");
  if (engine.loadBank("Init.bnk") != Result::Success) fuzzing::broken("the shipped Init.bnk refused");
  // Names that Init.bnk answers to (a line the bank reads otherwise than
  // the words here may seem to name one) stay out of the check at the end.
  auto events = linesOf(text, "event");
  std::erase_if(events, [&](const auto& words) { return engine.postEvent(words[1], kNoObject) != kInvalidPlayingId; });
  if (engine.loadBank("Fuzz.bnk") != Result::Success) {
    if (engine.lastError().empty()) fuzzing::broken("a refusal without a reason");
    return 0;
  }
  const GameObjectId object = 7;
  engine.registerObject(object, "fuzz");
  for (int round = 0; round < 2; ++round) {
    for (const auto& words : events) {
      engine.postEvent(words[1], object);
      engine.postEvent(words[1], kNoObject);
    }
    for (const auto& words : linesOf(text, "state"))
      for (size_t i = 2; i < words.size(); ++i) engine.setState(words[1], words[i]);
    for (const auto& words : linesOf(text, "switch"))
      for (size_t i = 2; i < words.size(); ++i) engine.setSwitch(words[1], words[i], object);
    for (const auto& words : linesOf(text, "trigger")) engine.postTrigger(words[1], object);
    engine.setPosition(object, Placement{{1000.0f * round, 0, 0}, {0, 0, 1}});
    engine.renderAudio();
  }
  engine.unloadBank("Fuzz.bnk");
  engine.renderAudio();
  for (const auto& words : events)
    if (engine.postEvent(words[1], object) != kInvalidPlayingId) fuzzing::broken("an unloaded event still plays");
  engine.term();
  return 0;
}
