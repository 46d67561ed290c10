// What the sound engine costs the main thread, on OpenAL Soft's null
// device: a bank's load and a post for media of 0.1 s, 2 s, 10 s and three
// minutes (mono tones at 44.1 kHz), and a frame's render (twenty emitters
// and the listener moved, then RenderAudio) with 200 voices playing; and the
// probe of a bank's Ogg media, alone and with 80 MB of zeros after it (a
// padded download), with and without the end-of-stream mark on its last
// page: the rows' ratio is what the tail costs. Figures only.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/SoundEngine.h"

namespace {

using namespace Thornwick;

const double kLengths[] = {0.1, 2.0, 10.0, 180.0};

std::string mediaName(int index) { return "m" + std::to_string(index); }

// A scratch sound folder with one tone per length and one bank per tone,
// made once for the whole run.
struct Folder {
  Folder() {
    char pattern[] = "/tmp/ostrel-audio-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root = pattern;
    std::filesystem::create_directories(root / "assets" / "sound");
    std::string init = "OSTBANK 1\n";
    for (int i = 0; i < 4; ++i) {
      std::ofstream(root / "assets" / "sound" / (mediaName(i) + ".ogg"), std::ios::binary)
          << audio::encodeToneOgg(kLengths[i], 440.0, 44100);
      std::ofstream(root / "assets" / "sound" / ("Bank" + std::to_string(i) + ".bnk"))
          << "OSTBANK 1\nmedia " << mediaName(i) << " " << mediaName(i) << ".ogg\n"
          << "event play_" << i << " play:" << mediaName(i) << "\n"
          << "event loop_" << i << " loop:" << mediaName(i) << "\n";
    }
    std::ofstream(root / "assets" / "sound" / "Init.bnk") << init << "event silence stopall\n";
    std::filesystem::current_path(root);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
};

Folder& folder() {
  static Folder f;
  return f;
}

// The engine on the null device with "Init.bnk" and game object 7.
struct Engine {
  Engine() {
    folder();
    setenv("ALSOFT_DRIVERS", "null", 1);
    audio::EngineSettings settings;
    settings.maxVoices = 256;
    auto device = audio::makeDeviceOutput();
    if (!device) std::abort();
    if (engine.init(settings, std::move(device)) != audio::Result::Success) std::abort();
    if (engine.loadBank("Init.bnk") != audio::Result::Success) std::abort();
    for (int i = 0; i < 20; ++i) engine.registerObject(7 + i, "emitter");
  }
  audio::SoundEngine engine;
};

void BankLoad(benchmark::State& state) {
  Engine e;
  const std::string bank = "Bank" + std::to_string(state.range(0)) + ".bnk";
  for (auto _ : state) {
    if (e.engine.loadBank(bank) != audio::Result::Success) state.SkipWithError(e.engine.lastError().c_str());
    state.PauseTiming();
    e.engine.unloadBank(bank);
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(kLengths[state.range(0)]) + " s");
}

void Post(benchmark::State& state) {
  Engine e;
  const int i = int(state.range(0));
  e.engine.loadBank("Bank" + std::to_string(i) + ".bnk");
  const std::string event = "play_" + std::to_string(i);
  // The media ready to play (decoded, or its stream open) before timing.
  audio::PlayingId first = e.engine.postEvent("loop_" + std::to_string(i), 7);
  for (std::int32_t ms = 0; e.engine.getPlayPosition(first, ms) == audio::Result::Success && ms == 0;) {
    e.engine.renderAudio();
    usleep(1000);
  }
  e.engine.postEvent("silence", 7);
  for (auto _ : state) {
    if (e.engine.postEvent(event, 7) == audio::kInvalidPlayingId) state.SkipWithError("the post failed");
    state.PauseTiming();
    e.engine.postEvent("silence", 7);
    e.engine.renderAudio();
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(kLengths[i]) + " s");
}

void RenderWith200Voices(benchmark::State& state) {
  Engine e;
  e.engine.loadBank("Bank1.bnk");
  for (int v = 0; v < 200; ++v)
    if (e.engine.postEvent("loop_1", 7 + v % 20) == audio::kInvalidPlayingId) state.SkipWithError("a post failed");
  float t = 0;
  for (auto _ : state) {
    t += 1.0f;
    for (int o = 0; o < 20; ++o) e.engine.setPosition(7 + o, {{100.0f * o + t, 0, 50}, {0, 0, 0}});
    e.engine.setListenerPosition({{0, 0, -1}, {0, 1, 0}, {t, 0, 0}});
    e.engine.renderAudio();
  }
}

// 0: a 2 s tone; 1: with 80 MB of zeros; 2: the same without the end mark.
void OggProbe(benchmark::State& state) {
  std::string bytes = audio::encodeToneOgg(2.0, 440.0, 44100);
  if (state.range(0) == 2) bytes[bytes.rfind("OggS") + 5] &= ~0x04;  // the checksum fails: the page is skipped
  if (state.range(0) > 0) bytes += std::string(80u << 20, '\0');
  audio::Media media;
  std::string error;
  for (auto _ : state)
    if (!audio::probeOgg(bytes, media, error)) state.SkipWithError(error.c_str());
  static const char* labels[] = {"2 s tone", "+ 80 MB of zeros", "+ 80 MB of zeros, no end mark"};
  state.SetLabel(labels[state.range(0)]);
}

BENCHMARK(BankLoad)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(OggProbe)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Post)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderWith200Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
