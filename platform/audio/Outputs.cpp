// The outputs without a device: voices on a clock, the null output on the
// engine's clock, and the recording output on a clock of its own that moves
// only when a test renders.
#include <cmath>

#include "platform/audio/SoundEngine.h"
#include "platform/os/Clock.h"

namespace Thornwick::audio {
namespace {

// Its time is the engine's performance counter in seconds, so its voices play out in real time.
class NullOutput : public ClockedOutput {
 protected:
  double now() const override { return double(os::performanceCounter()) / double(os::performanceFrequency()); }
};

}  // namespace

// A voice without media gets length 0, so unless it loops it ends at the next render. Playing an
// id again restarts its clock.
bool ClockedOutput::play(const Voice& voice) {
  voices[voice.id] = Clocked{now(), voice.media ? voice.media->seconds() : 0.0, voice.looped};
  return true;
}

void ClockedOutput::stop(VoiceId id) { voices.erase(id); }

// Only one-shots end here; a loop stays until it is stopped. A voice ends once its elapsed time
// reaches its length, and the erase hands back the next entry so the walk can go on.
void ClockedOutput::render(std::vector<VoiceId>& ended) {
  const double t = now();
  for (auto it = voices.begin(); it != voices.end();) {
    if (!it->second.looped && t - it->second.start >= it->second.length) {
      ended.push_back(it->first);
      it = voices.erase(it);
    } else {
      ++it;
    }
  }
}

double ClockedOutput::position(VoiceId id) const {
  auto it = voices.find(id);
  if (it == voices.end()) return 0.0;
  double at = now() - it->second.start;
  // A loop's position wraps: with length 2 and 5 seconds elapsed it gives 1.
  if (it->second.looped && it->second.length > 0) at = std::fmod(at, it->second.length);
  return at;
}

std::unique_ptr<Output> makeNullOutput() { return std::make_unique<NullOutput>(); }

bool RecordingOutput::play(const Voice& voice) {
  // Once live reaches capacity, the start is refused and nothing is recorded.
  if (live >= capacity) return false;
  ++live;
  Record r;
  r.kind = Record::Play;
  r.voice = voice.id;
  r.id = voice.playing;
  r.object = voice.object;
  r.media = voice.media ? voice.media->name : "";
  r.looped = voice.looped;
  r.positioned = voice.positioned;
  r.placement = voice.placement;
  r.gain = voice.gain;
  records.push_back(r);
  return ClockedOutput::play(voice);
}

void RecordingOutput::stop(VoiceId id) {
  --live;
  Record r;
  r.kind = Record::Stop;
  r.voice = id;
  records.push_back(r);
  ClockedOutput::stop(id);
}

void RecordingOutput::place(const Voice& voice) {
  Record r;
  r.kind = Record::Place;
  r.voice = voice.id;
  r.id = voice.playing;
  r.object = voice.object;
  r.positioned = voice.positioned;
  r.placement = voice.placement;
  r.gain = voice.gain;
  records.push_back(r);
}

void RecordingOutput::moveListener(const ListenerPlacement& placement) {
  Record r;
  r.kind = Record::Listener;
  r.listener = placement;
  records.push_back(r);
}

void RecordingOutput::render(std::vector<VoiceId>& ended) {
  ++renders;
  clock += step;
  size_t before = ended.size();
  ClockedOutput::render(ended);
  // Only the ids this render appended count, because ended may already hold earlier ones.
  live -= ended.size() - before;
}

}  // namespace Thornwick::audio
