// The OpenAL Soft back end on its "null" driver (no sound card needed): the
// sources OpenAL holds are the voices the engine reports, whatever the
// posts; one buffer serves every voice of a media; long media stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "BankFolder.h"

namespace Thornwick::testing {
namespace {

using audio::Result;

class DeviceOutputTest : public BankFolder {
 protected:
  void SetUp() override {
    BankFolder::SetUp();
    // Set before the device opens, so OpenAL Soft picks its null driver and the test runs without
    // a sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // A version 2 bank over the two tones from BankFolder: each post of "two" or "loops" starts
    // two voices, and each post of "shot", "hum" or "loop" starts one.
    write(root_ / "assets" / "sound" / "Init.bnk",
          "OSTBANK 2\n"
          "media beep beep.ogg\n"
          "media hum hum.ogg\n"
          "event two play:beep play:hum\n"
          "event loops loop:beep loop:hum\n"
          "event shot play:beep\n"
          "event hum play:hum\n"
          "event loop loop:hum\n"
          "event silence stopall\n");
  }
  void TearDown() override {
    // The engine is also ended here, so a test that fails midway still releases every OpenAL
    // source and buffer before the scratch folder goes.
    engine.term();
    BankFolder::TearDown();
  }
  void startDevice(int maxVoices = 64) {
    auto device = audio::makeDeviceOutput();
    ASSERT_NE(device, nullptr) << "OpenAL Soft's null driver did not open";
    audio::EngineSettings settings;
    settings.maxVoices = maxVoices;
    ASSERT_EQ(engine.init(settings, std::move(device)), Result::Success);
    ASSERT_EQ(engine.loadBank("Init.bnk"), Result::Success) << engine.lastError();
    // Posts on an unregistered object fail, so the cases' objects 7 and 8 are registered when the
    // engine starts.
    engine.registerObject(7, "Robot");
    engine.registerObject(8, "Siren");
  }
  // Renders until `done` holds; false if it never does. The null device
  // plays in real time, so this waits on what the engine reports, polling.
  bool renderUntil(const std::function<bool()>& done) {
    // The null driver plays in real time, so the deadline is generous; if it passes, the function
    // returns false instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine.renderAudio();
      // The short sleep lets the device play on between renders instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  std::int32_t positionOf(audio::PlayingId id) {
    // Stays 0 when the id no longer plays, so callers compare with 0 without checking the result.
    std::int32_t ms = 0;
    engine.getPlayPosition(id, ms);
    return ms;
  }
};

TEST_F(DeviceOutputTest, TheSourcesOpenALHoldsAreTheVoicesTheEngineReports) {
  using Steps = std::function<void(audio::SoundEngine&)>;
  auto post = [](const char* event, audio::GameObjectId object, int times = 1) {
    return [=](audio::SoundEngine& e) {
      for (int i = 0; i < times; ++i) e.postEvent(event, object);
    };
  };
  // Each case runs on a fresh engine with voice limit `limit`, and `voices` is the count after its
  // steps. For example, ten loops under a limit of 8 leave 8, and the shot on object 8 adds
  // nothing.
  struct Case {
    const char* what;
    int limit;
    std::vector<Steps> steps;
    size_t voices;
  } cases[] = {
      {"two plays", 64, {post("two", 7)}, 2},
      {"two loops then stopall", 64, {post("loops", 7), post("silence", 7)}, 0},
      {"300 one-shots of two sounds", 64, {post("two", 7, 300)}, 64},
      {"more loops than the limit", 8, {post("loop", 7, 10), post("shot", 8)}, 8},
      {"unregister while playing", 64,
       {post("loops", 7), post("loops", 8), [](audio::SoundEngine& e) { e.unregisterObject(7); }}, 2},
      {"unregister the rest", 64,
       {post("loops", 7, 3), [](audio::SoundEngine& e) { e.unregisterObject(7); }, post("shot", 8)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The engine starts fresh for each case, so one case's voices cannot carry into the next.
    startDevice(c.limit);
    for (const Steps& step : c.steps) step(engine);
    EXPECT_EQ(engine.voiceCount(), c.voices);
    // Checked right after the posts and before any render, so the sources of stopped or refused
    // sounds must already be gone.
    EXPECT_EQ(size_t(audio::openALSourceCount()), engine.voiceCount());
    // One-shots may play out by the render, however long it takes to come;
    // the two still agree.
    engine.renderAudio();
    EXPECT_EQ(size_t(audio::openALSourceCount()), engine.voiceCount());
    engine.term();
    // Term must release every source, or the next case's count would start above zero.
    EXPECT_EQ(audio::openALSourceCount(), 0);
  }
  // After all that, posts still play.
  startDevice();
  // Shows that a device opened after all the cases above can still make sources.
  EXPECT_NE(engine.postEvent("two", 7), audio::kInvalidPlayingId);
  EXPECT_EQ(audio::openALSourceCount(), 2);
}

TEST_F(DeviceOutputTest, OneBufferServesEveryVoiceOfAMediaAndOneShotsEnd) {
  startDevice();
  audio::PlayingId beep = engine.postEvent("shot", 7);
  audio::PlayingId hum = engine.postEvent("loop", 8);
  // A position above 0 shows the device really began playing; only then is it worth waiting for
  // the beep to end.
  ASSERT_TRUE(renderUntil([&] { return positionOf(hum) > 0; })) << "the hum never started";
  ASSERT_TRUE(renderUntil([&] { return !engine.isPlaying(beep); })) << "the 0.25 s beep never ended";
  // One buffer for the beep and one for the hum.
  EXPECT_EQ(audio::openALBufferCount(), 2);
  // These 50 posts ask for 100 more voices, all served by the same two buffers.
  for (int i = 0; i < 50; ++i) engine.postEvent("two", 7);
  EXPECT_EQ(audio::openALBufferCount(), 2) << "one buffer per media, whatever the voices";
  EXPECT_EQ(size_t(audio::openALSourceCount()), engine.voiceCount());
  // Once the one-shots play out, only the looping hum is left.
  ASSERT_TRUE(renderUntil([&] { return engine.voiceCount() == 1; })) << "the one-shots never ended";
  EXPECT_EQ(audio::openALSourceCount(), 1);
  // Unloading the bank stops its voices and frees its buffers.
  EXPECT_EQ(engine.unloadBank("Init.bnk"), Result::Success);
  EXPECT_EQ(audio::openALSourceCount(), 0);
  EXPECT_EQ(audio::openALBufferCount(), 0) << "the buffers went with their bank";
}

TEST_F(DeviceOutputTest, LongMediaStreamInChunks) {
  // One second past the streaming threshold, so this media is streamed instead of being loaded
  // whole.
  writeSound("long.ogg", audio::encodeToneOgg(audio::kStreamedAbove + 1.0, 220.0));
  write(root_ / "assets" / "sound" / "Music.bnk", "OSTBANK 2\nmedia long long.ogg\nevent music loop:long\n");
  startDevice();
  ASSERT_EQ(engine.loadBank("Music.bnk"), Result::Success) << engine.lastError();
  ASSERT_TRUE(engine.findMedia("long")->streamed());
  audio::PlayingId music = engine.postEvent("music", 7);
  ASSERT_NE(music, audio::kInvalidPlayingId);
  // A streamed voice still takes only one source.
  EXPECT_EQ(audio::openALSourceCount(), 1);
  // Past the first quarter-second chunk: the stream was refilled.
  ASSERT_TRUE(renderUntil([&] { return positionOf(music) > 400; })) << "the stream never got past its first chunk";
  EXPECT_TRUE(engine.isPlaying(music));
  engine.postEvent("silence", 7);
  // Stopall releases the source at once, with no render needed.
  EXPECT_EQ(audio::openALSourceCount(), 0);
  EXPECT_FALSE(engine.isPlaying(music));
}

}  // namespace
}  // namespace Thornwick::testing
