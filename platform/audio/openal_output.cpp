// The device back end: OpenAL Soft mixes and pans the voices. The engine
// gives each voice its distance gain, so OpenAL's own distance model is off
// (its default, inverse distance from one unit, made the game's sounds
// inaudible a few hundred units away).
//
// A media up to kStreamedAbove seconds is decoded once, on the output's own
// thread, into one buffer that all its voices share; a voice posted before
// that buffer is ready is a source that starts when it is. Longer media
// stream: each voice has a decoder and a few buffers of a quarter second
// that the thread refills as they play. The main thread never decodes and
// never waits for a decode.
//
// Sources are made and deleted only on the main thread, which holds the
// output's lock (and a stream's own lock) while it does; the thread touches a
// source only under those locks, so it never uses a source name that has
// been deleted and perhaps given to another voice. OpenAL keeps one error
// per context for both threads, so failures are found by what the calls
// left (a source name made, a source playing), not by alGetError alone.
#include <AL/al.h>
#include <AL/alc.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/audio/SoundEngine.h"
#include "platform/os/Debug.h"
#include "platform/os/Thread.h"
#include "platform/os/ThreadName.h"

namespace Thornwick::audio {
namespace {

constexpr int kStreamBuffers = 4;
constexpr double kChunkSeconds = 0.25;
constexpr auto kStreamCheck = std::chrono::milliseconds(40);

// Says what failed once per kind of failure, so a device in trouble does not
// fill the debugger output.
void report(const std::string& what) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> l(lock);
  if (!said.insert(what).second) return;
  ALenum code = alGetError();
  std::string why = code == AL_NO_ERROR ? "" : std::string(" (") + alGetString(code) + ")";
  os::debugOutput("Sound: " + what + why + "\n");
}

ALenum formatOf(int channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// A media decoded whole into one buffer.
struct Buffered {
  std::string name;
  std::shared_ptr<const std::string> bytes;
  int channels = 0, rate = 0;
  enum State { Waiting, Ready, Failed } state = Waiting;
  ALuint buffer = 0;
  bool released = false;
};

// One voice of a streamed media.
struct Stream {
  std::mutex lock;  // over the source, `dead`, `finished` and `framesDone`
  ALuint source = 0;
  std::string name;
  std::shared_ptr<const std::string> bytes;
  int channels = 0, rate = 0;
  std::int64_t frames = 0;
  bool looped = false;
  bool dead = false;         // the main thread deleted the source
  bool finished = false;     // played out
  std::int64_t framesDone = 0;  // in the buffers taken back so far
  // The thread's alone:
  std::unique_ptr<OggReader> reader;
  std::vector<ALuint> buffers;
  std::deque<ALuint> free;
  std::map<ALuint, long> queued;  // buffer: its frames
  bool atEnd = false;
  bool started = false;
};

class OpenALOutput : public Output {
 public:
  OpenALOutput(ALCdevice* device, ALCcontext* context) : device(device), context(context) {
    alDistanceModel(AL_NONE);
    worker = os::startThread([this] { work(); });
    os::setThreadName(worker, "sound decoder");
  }

  ~OpenALOutput() override {
    {
      std::lock_guard<std::mutex> l(lock);
      quit = true;
    }
    wake.notify_all();
    worker.join();
    for (auto& [id, s] : sources) deleteSource(s);
    for (auto& s : streams)
      if (!s->buffers.empty()) alDeleteBuffers(ALsizei(s->buffers.size()), s->buffers.data());
    for (auto& [m, b] : media)
      if (b->buffer) alDeleteBuffers(1, &b->buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  void load(const Media& m) override {
    if (m.streamed()) return;
    std::lock_guard<std::mutex> l(lock);
    auto it = media.find(&m);
    if (it == media.end()) load(m, it);
  }

  void release(const Media& m) override {
    std::lock_guard<std::mutex> l(lock);
    auto it = media.find(&m);
    if (it == media.end()) return;
    std::shared_ptr<Buffered> b = it->second;
    media.erase(it);
    b->released = true;
    jobs.erase(std::remove(jobs.begin(), jobs.end(), b), jobs.end());
    for (auto s = sources.begin(); s != sources.end();) {
      if (s->second.buffered == b) {
        deleteSource(s->second);
        s = sources.erase(s);
      } else {
        ++s;
      }
    }
    if (b->buffer) alDeleteBuffers(1, &b->buffer);
    b->buffer = 0;
  }

  bool play(const Voice& voice) override {
    const Media* m = voice.media;
    if (!m || m->frames <= 0) return false;
    ALuint source = 0;
    alGenSources(1, &source);
    if (!source || !alIsSource(source)) {
      report("OpenAL made no source for a voice");
      return false;
    }
    setPlace(source, voice);
    Source s{source, nullptr, nullptr, voice.looped, false, false};
    std::lock_guard<std::mutex> l(lock);
    if (m->streamed()) {
      alSourcei(source, AL_LOOPING, AL_FALSE);
      auto stream = std::make_shared<Stream>();
      stream->source = source;
      stream->name = m->name;
      stream->bytes = m->bytes;
      stream->channels = m->channels;
      stream->rate = m->rate;
      stream->frames = m->frames;
      stream->looped = voice.looped;
      s.stream = stream;
      streams.push_back(stream);
      wake.notify_all();
    } else {
      alSourcei(source, AL_LOOPING, voice.looped ? AL_TRUE : AL_FALSE);
      auto it = media.find(m);
      if (it == media.end()) load(*m, it);
      s.buffered = it->second;
      if (s.buffered->state == Buffered::Failed) {
        alDeleteSources(1, &source);
        return false;
      }
      if (s.buffered->state == Buffered::Ready) {
        if (!start(source, s.buffered->buffer)) {
          alDeleteSources(1, &source);
          return false;
        }
      } else {
        s.waiting = true;
        // The first media a voice waits for is decoded first.
        auto job = std::find(jobs.begin(), jobs.end(), s.buffered);
        if (job != jobs.end() && job != jobs.begin()) {
          jobs.erase(job);
          jobs.push_front(s.buffered);
        }
      }
    }
    sources[voice.id] = s;
    return true;
  }

  void stop(VoiceId id) override {
    std::lock_guard<std::mutex> l(lock);
    auto it = sources.find(id);
    if (it == sources.end()) return;
    deleteSource(it->second);
    sources.erase(it);
  }

  void place(const Voice& voice) override {
    std::lock_guard<std::mutex> l(lock);
    auto it = sources.find(voice.id);
    if (it != sources.end()) setPlace(it->second.source, voice);
  }

  void moveListener(const ListenerPlacement& p) override {
    alListener3f(AL_POSITION, p.position.x, p.position.y, p.position.z);
    const ALfloat orientation[6] = {p.front.x, p.front.y, p.front.z, p.top.x, p.top.y, p.top.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  void render(std::vector<VoiceId>& ended) override {
    std::lock_guard<std::mutex> l(lock);
    for (auto it = sources.begin(); it != sources.end();) {
      Source& s = it->second;
      bool done = false;
      if (s.stream) {
        std::lock_guard<std::mutex> sl(s.stream->lock);
        done = s.stream->finished;
      } else if (s.failed) {
        done = true;
      } else if (!s.waiting && !s.looped) {
        ALint state = AL_PLAYING;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        done = state == AL_STOPPED;
      }
      if (done) {
        ended.push_back(it->first);
        deleteSource(s);
        it = sources.erase(it);
      } else {
        ++it;
      }
    }
  }

  double position(VoiceId id) const override {
    std::lock_guard<std::mutex> l(lock);
    auto it = sources.find(id);
    if (it == sources.end() || it->second.waiting) return 0.0;
    const Source& s = it->second;
    ALint offset = 0;
    if (s.stream) {
      std::lock_guard<std::mutex> sl(s.stream->lock);
      alGetSourcei(s.source, AL_SAMPLE_OFFSET, &offset);
      std::int64_t at = s.stream->framesDone + offset;
      if (s.stream->looped && s.stream->frames > 0) at %= s.stream->frames;
      return double(at) / s.stream->rate;
    }
    alGetSourcei(s.source, AL_SAMPLE_OFFSET, &offset);
    return double(offset) / s.buffered->rate;
  }

 private:
  struct Source {
    ALuint source;
    std::shared_ptr<Buffered> buffered;
    std::shared_ptr<Stream> stream;
    bool looped;
    bool waiting;  // for its buffer
    bool failed;   // its media would not decode
  };

  // Under `lock`.
  void load(const Media& m, std::map<const Media*, std::shared_ptr<Buffered>>::iterator& it) {
    auto b = std::make_shared<Buffered>();
    b->name = m.name;
    b->bytes = m.bytes;
    b->channels = m.channels;
    b->rate = m.rate;
    it = media.emplace(&m, b).first;
    jobs.push_back(b);
    wake.notify_all();
  }

  static bool start(ALuint source, ALuint buffer) {
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
    report("OpenAL did not start a voice");
    return false;
  }

  static void setPlace(ALuint source, const Voice& v) {
    if (v.positioned) {
      alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
      alSource3f(source, AL_POSITION, v.placement.position.x, v.placement.position.y, v.placement.position.z);
      alSource3f(source, AL_DIRECTION, v.placement.orientation.x, v.placement.orientation.y, v.placement.orientation.z);
    } else {
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source, AL_POSITION, 0, 0, 0);
      alSource3f(source, AL_DIRECTION, 0, 0, 0);
    }
    alSourcef(source, AL_GAIN, v.gain);
  }

  // Under `lock`.
  static void deleteSource(Source& s) {
    if (s.stream) {
      std::lock_guard<std::mutex> sl(s.stream->lock);
      s.stream->dead = true;
      alSourceStop(s.source);
      alDeleteSources(1, &s.source);
    } else {
      alSourceStop(s.source);
      alDeleteSources(1, &s.source);
    }
  }

  void work() {
    for (;;) {
      std::shared_ptr<Buffered> job;
      std::vector<std::shared_ptr<Stream>> active;
      {
        std::unique_lock<std::mutex> l(lock);
        auto ready = [&] { return quit || !jobs.empty(); };
        if (streams.empty())
          wake.wait(l, [&] { return ready() || !streams.empty(); });
        else
          wake.wait_for(l, kStreamCheck, ready);
        if (quit) return;
        if (!jobs.empty()) {
          job = jobs.front();
          jobs.pop_front();
        }
        active = streams;
      }
      if (job) decode(job);
      std::vector<Stream*> gone;
      for (auto& s : active)
        if (!service(*s)) gone.push_back(s.get());
      if (!gone.empty()) {
        std::lock_guard<std::mutex> l(lock);
        streams.erase(std::remove_if(streams.begin(), streams.end(),
                                     [&](const auto& s) {
                                       return std::find(gone.begin(), gone.end(), s.get()) != gone.end();
                                     }),
                      streams.end());
      }
    }
  }

  void decode(const std::shared_ptr<Buffered>& b) {
    std::vector<std::int16_t> samples;
    std::string why;
    bool ok = decodeOgg(*b->bytes, samples, why);
    if (ok && samples.empty()) {
      ok = false;
      why = "no sound in it";
    }
    ALuint buffer = 0;
    if (ok) {
      alGenBuffers(1, &buffer);
      if (buffer) alBufferData(buffer, formatOf(b->channels), samples.data(), ALsizei(samples.size() * 2), b->rate);
      ALint size = 0;
      if (buffer) alGetBufferi(buffer, AL_SIZE, &size);
      if (!buffer || size <= 0) {
        ok = false;
        why = "OpenAL made no buffer for it";
      }
    }
    std::lock_guard<std::mutex> l(lock);
    if (b->released) {
      if (buffer) alDeleteBuffers(1, &buffer);
      return;
    }
    if (!ok) {
      if (buffer) alDeleteBuffers(1, &buffer);
      report("media \"" + b->name + "\" does not play: " + why);
    }
    b->buffer = ok ? buffer : 0;
    b->state = ok ? Buffered::Ready : Buffered::Failed;
    for (auto& [id, s] : sources) {
      if (s.buffered != b || !s.waiting) continue;
      s.waiting = false;
      s.failed = !ok || !start(s.source, b->buffer);
    }
  }

  // False once the stream is over and its buffers are gone.
  bool service(Stream& s) {
    if (!s.reader) {
      s.reader = std::make_unique<OggReader>(*s.bytes);
      s.buffers.resize(kStreamBuffers, 0);
      alGenBuffers(kStreamBuffers, s.buffers.data());
      for (ALuint b : s.buffers)
        if (b) s.free.push_back(b);
      if (!s.reader->isOpen() || s.free.empty()) {
        report("media \"" + s.name + "\" does not stream");
        s.atEnd = true;
      }
    }
    {
      std::lock_guard<std::mutex> l(s.lock);
      if (s.dead) {
        for (ALuint b : s.buffers)
          if (b) alDeleteBuffers(1, &b);
        s.buffers.clear();
        return false;
      }
      ALint processed = 0;
      alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
      for (; processed > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(s.source, 1, &b);
        auto it = s.queued.find(b);
        if (!b || it == s.queued.end()) break;
        s.framesDone += it->second;
        s.queued.erase(it);
        s.free.push_back(b);
      }
      if (s.queued.empty() && s.atEnd) {
        s.finished = true;
        return true;
      }
    }
    const long chunk = std::max(1L, long(s.rate * kChunkSeconds));
    std::vector<std::pair<ALuint, std::vector<std::int16_t>>> filled;
    while (!s.atEnd && !s.free.empty()) {
      std::vector<std::int16_t> samples(size_t(chunk) * s.channels);
      long got = 0;
      bool rewound = false;
      while (got < chunk) {
        long n = s.reader->read(samples.data() + got * s.channels, chunk - got);
        if (n > 0) {
          got += n;
          rewound = false;
          continue;
        }
        if (n < 0) report("media \"" + s.name + "\" has damaged Ogg Vorbis data");
        if (n == 0 && s.looped && !rewound && s.reader->rewind()) {
          rewound = true;
          continue;
        }
        s.atEnd = true;
        break;
      }
      if (got == 0) break;
      samples.resize(size_t(got) * s.channels);
      filled.emplace_back(s.free.front(), std::move(samples));
      s.free.pop_front();
    }
    std::lock_guard<std::mutex> l(s.lock);
    if (s.dead) {
      for (auto& [b, samples] : filled) s.free.push_back(b);
      return true;
    }
    for (auto& [b, samples] : filled) {
      alBufferData(b, formatOf(s.channels), samples.data(), ALsizei(samples.size() * 2), s.rate);
      alSourceQueueBuffers(s.source, 1, &b);
      s.queued[b] = long(samples.size() / s.channels);
    }
    ALint state = AL_INITIAL;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !s.queued.empty()) {
      // The first start, or again after the thread fell behind.
      alSourcePlay(s.source);
      s.started = true;
    }
    if (s.queued.empty() && s.atEnd) s.finished = true;
    return true;
  }

  ALCdevice* device;
  ALCcontext* context;
  mutable std::mutex lock;  // over everything below, for both threads
  std::condition_variable wake;
  std::map<const Media*, std::shared_ptr<Buffered>> media;
  std::map<VoiceId, Source> sources;
  std::deque<std::shared_ptr<Buffered>> jobs;
  std::vector<std::shared_ptr<Stream>> streams;
  bool quit = false;
  std::thread worker;
};

}  // namespace

std::unique_ptr<Output> makeDeviceOutput(std::string* why) {
  // OpenAL Soft and ALSA print their own complaints on the standard error;
  // the caller says in one line what matters. ALSOFT_LOGLEVEL set by whoever
  // runs the game still has its way.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  snd_lib_error_set_handler(&quietAlsa);
  ALCdevice* device = alcOpenDevice(nullptr);
  snd_lib_error_set_handler(nullptr);
  if (!device) {
    if (why) *why = "no sound device opened";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    if (why) *why = "the sound device opened but OpenAL would not mix on it";
    return nullptr;
  }
  alGetError();
  return std::make_unique<OpenALOutput>(device, context);
}

int openALSourceCount() {
  if (!alcGetCurrentContext()) return 0;
  // OpenAL Soft names sources from 1 up, reusing the lowest free names.
  int count = 0;
  for (ALuint name = 1; name <= 4096; ++name) count += alIsSource(name) ? 1 : 0;
  return count;
}

}  // namespace Thornwick::audio

namespace Thornwick::audio {

int openALBufferCount() {
  if (!alcGetCurrentContext()) return 0;
  int count = 0;
  for (ALuint name = 1; name <= 4096; ++name) count += alIsBuffer(name) ? 1 : 0;
  return count;
}

}  // namespace Thornwick::audio
