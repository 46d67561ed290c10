// Levels as a listener hears them: OpenAL Soft's wave-file output, stereo,
// one tone per case placed against the listener, and the two channels of
// what it wrote. A test program of its own, because OpenAL Soft reads its
// driver and its configuration once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BankFolder.h"

namespace Thornwick::testing {
namespace {

using audio::Result;

std::filesystem::path waveFolder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ostrel-wave-" + std::to_string(getpid()));
  return folder;
}

struct Levels {
  double left = 0, right = 0;
};

class WaveOutputTest : public BankFolder {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(waveFolder());
    std::ofstream(waveFolder() / "alsoft.conf") << "[general]\nchannels = stereo\nfrequency = 22050\n"
                                                   "sample-type = int16\nhrtf = false\n[wave]\nfile = "
                                                << (waveFolder() / "out.wav").string() << "\n";
    setenv("ALSOFT_CONF", (waveFolder() / "alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(waveFolder(), ec);
  }
  void SetUp() override {
    BankFolder::SetUp();
    writeSound("tone.ogg", audio::encodeToneOgg(2.0, 440.0));
    write(root_ / "assets" / "sound" / "Init.bnk",
          "OSTBANK 2\nmedia tone tone.ogg\nmedia flat tone.ogg 2d\nevent tone loop:tone\nevent flat loop:flat\n");
  }

  std::int64_t framesWritten() {
    std::error_code ec;
    auto size = std::filesystem::file_size(waveFolder() / "out.wav", ec);
    return ec ? 0 : std::int64_t(size) / 4;
  }

  // Plays `event` on an object at `at` for a listener at `listener` facing
  // `front`, and measures the fifth of a second written before the file was
  // seen half a second past the tone's start. Not the file's tail: the
  // output goes on writing silence after term() stops the voice and before
  // it closes the device, and on a busy machine that can be many periods.
  Levels play(const char* event, audio::Vector at, audio::Vector front, audio::Vector listener) {
    auto device = audio::makeDeviceOutput();
    EXPECT_NE(device, nullptr) << "OpenAL Soft's wave driver did not open";
    if (!device) return {};
    EXPECT_EQ(engine.init({}, std::move(device)), Result::Success);
    EXPECT_EQ(engine.loadBank("Init.bnk"), Result::Success) << engine.lastError();
    engine.registerObject(7, "emitter");
    engine.setPosition(7, {at, {}});
    engine.setListenerPosition({front, {0, 1, 0}, listener});
    audio::PlayingId id = engine.postEvent(event, 7);
    EXPECT_NE(id, audio::kInvalidPlayingId);
    // Wait on the output: the tone sounding, then half a second written
    // after it began.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::int32_t ms = 0;
    while ((engine.getPlayPosition(id, ms), ms) <= 0 && std::chrono::steady_clock::now() < deadline) {
      engine.renderAudio();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::int64_t from = framesWritten();
    std::int64_t upTo = from;
    while ((upTo = framesWritten()) < from + 11025 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine.term();  // closes the device, which completes the file
    return measure(upTo);
  }

  // The level of the 4410 frames before the file held `upTo` frames (file
  // size over 4, its header included, as framesWritten counts).
  Levels measure(std::int64_t upTo) {
    std::ifstream in(waveFolder() / "out.wav", std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t data = bytes.find("data");
    EXPECT_NE(data, std::string::npos) << "no wave data";
    if (data == std::string::npos) return {};
    const size_t start = data + 8;
    const size_t count = 4410;
    const std::int64_t seen = std::max<std::int64_t>(upTo * 4 - std::int64_t(start), 0) / 4;
    const size_t frames = std::min((bytes.size() - start) / 4, size_t(seen));
    EXPECT_GT(frames, count);
    if (frames <= count) return {};
    double l = 0, r = 0;
    for (size_t i = frames - count; i < frames; ++i) {
      std::int16_t s[2];
      std::memcpy(s, bytes.data() + start + i * 4, 4);
      l += double(s[0]) * s[0];
      r += double(s[1]) * s[1];
    }
    return {std::sqrt(l / count), std::sqrt(r / count)};
  }
};

TEST_F(WaveOutputTest, TheLouderChannelAndTheLevelFollowThePlaceTheFacingAndThe2DFlag) {
  const audio::Vector ahead{0, 0, -1}, behind{0, 0, 1}, origin{0, 0, 0};
  // The same tone in 2D: the level every case is measured against.
  const Levels flat = play("flat", {500, 0, 0}, ahead, origin);
  const double reference = std::max(flat.left, flat.right);
  ASSERT_GT(reference, 1000.0) << "the 2D tone is not heard";
  EXPECT_NEAR(flat.left / flat.right, 1.0, 0.05);

  struct Case {
    const char* what;
    const char* event;
    audio::Vector at, front, listener;
    char louder;  // 'L', 'R', or '=' for neither
    double level;  // of the louder channel, against the 2D tone; -1: silent
  } cases[] = {
      {"500 units to the right", "tone", {500, 0, 0}, ahead, origin, 'R', 0.80},
      {"500 units to the left", "tone", {-500, 0, 0}, ahead, origin, 'L', 0.80},
      {"to the right, the listener turned about", "tone", {500, 0, 0}, behind, origin, 'L', 0.80},
      {"500 units ahead", "tone", {0, 0, -500}, ahead, origin, '=', 0.47},
      {"1000 units ahead", "tone", {0, 0, -1000}, ahead, origin, '=', 0.21},
      {"to the right of a listener who moved", "tone", {1500, 0, 0}, ahead, {1000, 0, 0}, 'R', 0.80},
      {"2D to the right", "flat", {500, 0, 0}, ahead, origin, '=', 1.0},
      {"beyond the far distance", "tone", {6000, 0, 0}, ahead, origin, '=', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Levels got = play(c.event, c.at, c.front, c.listener);
    const double loud = std::max(got.left, got.right), quiet = std::min(got.left, got.right);
    if (c.level < 0) {
      EXPECT_LT(loud, reference * 0.01);
      continue;
    }
    EXPECT_NEAR(loud / reference, c.level, c.level * 0.15) << got.left << " " << got.right;
    if (c.louder == '=') {
      EXPECT_LT(loud / quiet, 1.1) << got.left << " " << got.right;
    } else {
      EXPECT_GT(loud / std::max(quiet, 1.0), 3.0) << got.left << " " << got.right;
      EXPECT_EQ(got.left > got.right ? 'L' : 'R', c.louder);
    }
  }
}

}  // namespace
}  // namespace Thornwick::testing
