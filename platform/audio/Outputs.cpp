// The null and the recording back ends.
#include "platform/audio/SoundEngine.h"

namespace Thornwick::audio {
namespace {

class NullOutput : public Output {
 public:
  void play(const Voice&) override {}
  void stop(PlayingId) override {}
  void moveEmitter(GameObjectId, const Placement&) override {}
  void moveListener(int, const ListenerPlacement&) override {}
  double render() override { return 0.0; }
};

}  // namespace

std::unique_ptr<Output> makeNullOutput() { return std::make_unique<NullOutput>(); }

void RecordingOutput::play(const Voice& voice) {
  Record r;
  r.kind = Record::Play;
  r.id = voice.id;
  r.object = voice.object;
  r.media = voice.media ? voice.media->name : "";
  r.looped = voice.looped;
  r.placement = voice.placement;
  records.push_back(r);
}

void RecordingOutput::stop(PlayingId id) {
  Record r;
  r.kind = Record::Stop;
  r.id = id;
  records.push_back(r);
}

void RecordingOutput::moveEmitter(GameObjectId object, const Placement& placement) {
  Record r;
  r.kind = Record::Emitter;
  r.object = object;
  r.placement = placement;
  records.push_back(r);
}

void RecordingOutput::moveListener(int index, const ListenerPlacement& placement) {
  Record r;
  r.kind = Record::Listener;
  r.object = GameObjectId(index);
  r.listener = placement;
  records.push_back(r);
}

double RecordingOutput::render() {
  ++renders;
  return step;
}

}  // namespace Thornwick::audio
