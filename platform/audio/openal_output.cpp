// The device back end: OpenAL Soft mixes and positions the voices. Each voice
// gets a buffer and a source of its own, freed when it stops; the game's
// sounds are few and short, so sharing buffers between voices is not worth
// the bookkeeping of banks being unloaded under them. Voices of no object
// play at the listener (relative to it, at its origin).
#include <AL/al.h>
#include <AL/alc.h>

#include <map>

#include "platform/audio/SoundEngine.h"
#include "platform/os/Clock.h"

namespace Thornwick::audio {
namespace {

class OpenALOutput : public Output {
 public:
  OpenALOutput(ALCdevice* device, ALCcontext* context) : device(device), context(context) {
    last = os::performanceCounter();
  }
  ~OpenALOutput() override {
    for (auto& [id, v] : voices) release(v);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  void play(const Voice& voice) override {
    if (!voice.media || voice.media->samples.empty()) return;
    Source s{0, 0, voice.object};
    alGenBuffers(1, &s.buffer);
    ALenum format = voice.media->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(s.buffer, format, voice.media->samples.data(),
                 ALsizei(voice.media->samples.size() * sizeof(std::int16_t)), voice.media->rate);
    alGenSources(1, &s.source);
    alSourcei(s.source, AL_BUFFER, ALint(s.buffer));
    alSourcei(s.source, AL_LOOPING, voice.looped ? AL_TRUE : AL_FALSE);
    if (voice.object == kNoObject) {
      alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(s.source, AL_POSITION, 0, 0, 0);
    } else {
      place(s.source, voice.placement);
    }
    alSourcePlay(s.source);
    voices[voice.id] = s;
  }

  void stop(PlayingId id) override {
    auto it = voices.find(id);
    if (it == voices.end()) return;
    release(it->second);
    voices.erase(it);
  }

  void moveEmitter(GameObjectId object, const Placement& placement) override {
    for (auto& [id, v] : voices)
      if (v.object == object) place(v.source, placement);
  }

  void moveListener(int index, const ListenerPlacement& p) override {
    if (index != 0) return;  // OpenAL hears with one listener
    alListener3f(AL_POSITION, p.position.x, p.position.y, p.position.z);
    const ALfloat orientation[6] = {p.front.x, p.front.y, p.front.z, p.top.x, p.top.y, p.top.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  // OpenAL mixes on its own thread; a frame's render reports the time that
  // has passed since the previous one.
  double render() override {
    std::int64_t now = os::performanceCounter();
    double seconds = double(now - last) / double(os::performanceFrequency());
    last = now;
    return seconds;
  }

 private:
  struct Source {
    ALuint source, buffer;
    GameObjectId object;
  };
  static void place(ALuint source, const Placement& p) {
    alSource3f(source, AL_POSITION, p.position.x, p.position.y, p.position.z);
    alSource3f(source, AL_DIRECTION, p.orientation.x, p.orientation.y, p.orientation.z);
  }
  static void release(Source& s) {
    alSourceStop(s.source);
    alDeleteSources(1, &s.source);
    alDeleteBuffers(1, &s.buffer);
  }

  ALCdevice* device;
  ALCcontext* context;
  std::map<PlayingId, Source> voices;
  std::int64_t last = 0;
};

}  // namespace

std::unique_ptr<Output> makeDeviceOutput() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<OpenALOutput>(device, context);
}

}  // namespace Thornwick::audio
