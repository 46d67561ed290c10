#pragma once
// A scratch working directory with assets/sound/ holding two short tones,
// "beep.ogg" (0.25 s) and "hum.ogg" (0.5 s), and an engine on a recording
// output over it.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/SoundEngine.h"
#include "tests/script/ScratchFolder.h"

namespace Thornwick::testing {

class BankFolder : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    writeSound("beep.ogg", audio::encodeToneOgg(0.25, 880.0));
    writeSound("hum.ogg", audio::encodeToneOgg(0.5, 110.0));
  }
  void writeSound(const std::string& name, const std::string& bytes) {
    write(root_ / "assets" / "sound" / name, bytes);
  }
  // Starts the engine on a new recording output.
  void start(int maxVoices = 64) {
    auto out = std::make_unique<audio::RecordingOutput>();
    recorded = out.get();
    audio::EngineSettings settings;
    settings.maxVoices = maxVoices;
    ASSERT_EQ(engine.init(settings, std::move(out)), audio::Result::Success);
  }
  // The records of one kind since `from`.
  std::vector<audio::RecordingOutput::Record> recordsOf(audio::RecordingOutput::Record::Kind kind, size_t from = 0) const {
    std::vector<audio::RecordingOutput::Record> out;
    for (size_t i = from; i < recorded->records.size(); ++i)
      if (recorded->records[i].kind == kind) out.push_back(recorded->records[i]);
    return out;
  }
  // The usual Init.bnk: both tones, a state, a switch and a trigger.
  static constexpr const char* kInit =
      "OSTBANK 1\n"
      "# the sample project\n"
      "media beep beep.ogg\n"
      "media hum hum.ogg\n"
      "state Music calm battle\n"
      "switch Surface stone grass\n"
      "event play_beep play:beep\n"
      "event play_hum loop:hum\n"
      "event stop_hum stop:hum\n"
      "event silence stopall\n"
      "event step play:beep@Surface=stone play:hum@Surface=grass\n"
      "event music play:hum@Music=battle\n"
      "trigger hit play_beep\n";

  audio::SoundEngine engine;
  audio::RecordingOutput* recorded = nullptr;
};

}  // namespace Thornwick::testing
