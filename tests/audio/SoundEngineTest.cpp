// The sound engine: bank loading and its errors, events and their actions,
// states, switches, triggers, positions and rendered time, on the recording
// back end.
#include <gtest/gtest.h>

#include "BankFolder.h"

namespace Thornwick::testing {
namespace {

using audio::Result;
using Record = audio::RecordingOutput::Record;

class SoundEngineTest : public BankFolder {};

TEST_F(SoundEngineTest, TheOggFixtureDecodes) {
  audio::Media media;
  std::string error;
  ASSERT_TRUE(audio::decodeOgg(audio::encodeToneOgg(0.25, 440.0, 22050), media, error)) << error;
  EXPECT_EQ(media.channels, 1);
  EXPECT_EQ(media.rate, 22050);
  EXPECT_NEAR(media.seconds(), 0.25, 0.001);
  EXPECT_FALSE(audio::decodeOgg("OggS but not really", media, error));
  EXPECT_EQ(error, "not an Ogg Vorbis file");
}

TEST_F(SoundEngineTest, InitBankFirstThenOthersFromTheLanguageFolderOrTheBase) {
  start();
  write(root_ / "assets" / "sound" / "Init.bnk", kInit);
  write(root_ / "assets" / "sound" / "Level.bnk", "OSTBANK 1\nevent lvl play:beep\n");
  write(root_ / "assets" / "sound" / "English(US)" / "Voice.bnk", "OSTBANK 1\nmedia v ../beep.ogg\nevent talk play:v\n");
  EXPECT_EQ(engine.loadBank("Level.bnk"), Result::Fail);
  EXPECT_EQ(engine.lastError(), "bank \"Level.bnk\": \"Init.bnk\" must be loaded first");
  EXPECT_EQ(engine.loadBank("Init.bnk"), Result::Success);
  EXPECT_EQ(engine.loadBank("Init.bnk"), Result::AlreadyLoaded);
  EXPECT_EQ(engine.loadBank("Level.bnk"), Result::Success);
  EXPECT_EQ(engine.loadBank("Voice.bnk"), Result::Success) << engine.lastError();
  EXPECT_EQ(engine.loadedBanks(), (std::vector<std::string>{"Init.bnk", "Level.bnk", "Voice.bnk"}));
  EXPECT_EQ(engine.unloadBank("Level.bnk"), Result::Success);
  EXPECT_EQ(engine.unloadBank("Level.bnk"), Result::UnknownName);
  EXPECT_EQ(engine.loadBank("Nothing.bnk"), Result::FileNotFound);
  EXPECT_EQ(engine.lastError(), "bank \"Nothing.bnk\" is not in \"assets\\sound\\\"");
}

TEST_F(SoundEngineTest, MalformedBanksAreRefusedWholeWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "bank \"assets\\sound\\Init.bnk\" is empty"},
      {"RIFF\x01\x02\x00\xff", "line 1: not a bank (no \"OSTBANK 1\" line)"},
      {"OSTBANK 2\n", "line 1: bank format version 2 is not known"},
      {"OSTBANK 1\nmedia beep\n", "line 2: \"media\" needs a name and at least one more word"},
      {"OSTBANK 1\nmedia a gone.ogg\n", "line 2: media file \"gone.ogg\" is missing"},
      {"OSTBANK 1\nmedia a Init.bnk\n", "line 2: media file \"Init.bnk\": not an Ogg Vorbis file"},
      {"OSTBANK 1\nmedia a beep.ogg\nmedia a hum.ogg\n", "line 3: media \"a\" is declared twice"},
      {"OSTBANK 1\nevent e play:nope\n", "line 2: media \"nope\" is not declared"},
      {"OSTBANK 1\nmedia a beep.ogg\nevent e jump:a\n", "line 3: action \"jump:a\" is not play:, loop:, stop: or stopall"},
      {"OSTBANK 1\nmedia a beep.ogg\nevent e play:a@X\n", "line 3: condition \"X\" is not <group>=<value>"},
      {"OSTBANK 1\nmedia a beep.ogg\nevent e play:a@X=y\n", "line 3: \"y\" is not a value of a group \"X\""},
      {"OSTBANK 1\nstate G a\nswitch G b\n", "line 3: \"G\" is both a state and a switch group"},
      {"OSTBANK 1\ntrigger t nothing\n", "line 2: event \"nothing\" is not declared"},
      {"OSTBANK 1\nsound a b\n", "line 2: \"sound\" is not media, state, switch, event or trigger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    start();
    write(root_ / "assets" / "sound" / "Init.bnk", c.text);
    EXPECT_EQ(engine.loadBank("Init.bnk"), Result::InvalidFile);
    EXPECT_NE(engine.lastError().find(c.error), std::string::npos) << engine.lastError();
    EXPECT_TRUE(engine.loadedBanks().empty());
    engine.term();
  }
}

TEST_F(SoundEngineTest, EventsPlayOnTheirObjectAtItsPlaceAndEndInRenderedTime) {
  start();
  write(root_ / "assets" / "sound" / "Init.bnk", kInit);
  ASSERT_EQ(engine.loadBank("Init.bnk"), Result::Success) << engine.lastError();
  EXPECT_EQ(engine.registerObject(7, "Robot"), Result::Success);
  audio::Placement at{{1, 2, 3}, {0, 0, 1}};
  EXPECT_EQ(engine.setPosition(7, at), Result::Success);
  EXPECT_EQ(engine.setPosition(9, at), Result::UnknownObject);

  audio::PlayingId beep = engine.postEvent("play_beep", 7);
  ASSERT_NE(beep, audio::kInvalidPlayingId);
  EXPECT_EQ(engine.postEvent(audio::eventId("PLAY_BEEP"), 7), beep + 1);
  EXPECT_EQ(engine.postEvent("nothing", 7), audio::kInvalidPlayingId);
  EXPECT_EQ(engine.postEvent("play_beep", 9), audio::kInvalidPlayingId);
  ASSERT_EQ(recorded->records.size(), 3u);
  const Record& play = recorded->records[1];
  EXPECT_EQ(play.kind, Record::Play);
  EXPECT_EQ(play.id, beep);
  EXPECT_EQ(play.object, 7u);
  EXPECT_EQ(play.media, "beep");
  EXPECT_EQ(play.placement, at);

  recorded->step = 0.1;
  std::int32_t ms = -1;
  EXPECT_EQ(engine.renderAudio(), Result::Success);
  EXPECT_EQ(engine.getPlayPosition(beep, ms), Result::Success);
  EXPECT_EQ(ms, 100);
  engine.renderAudio();
  engine.renderAudio();  // 0.3 s: past the 0.25 s tone
  EXPECT_EQ(engine.getPlayPosition(beep, ms), Result::Fail);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(recorded->records.back().kind, Record::Stop);

  audio::PlayingId hum = engine.postEvent("play_hum", 7);
  for (int i = 0; i < 6; ++i) engine.renderAudio();  // looped: 0.6 s into a 0.5 s tone
  EXPECT_EQ(engine.getPlayPosition(hum, ms), Result::Success);
  EXPECT_NEAR(ms, 100, 1);
  engine.postEvent("stop_hum", 7);
  EXPECT_EQ(recorded->records.back().kind, Record::Stop);
  EXPECT_EQ(recorded->records.back().id, hum);
  EXPECT_EQ(engine.getPlayPosition(hum, ms), Result::Fail);
}

TEST_F(SoundEngineTest, StatesSwitchesAndTriggers) {
  start();
  write(root_ / "assets" / "sound" / "Init.bnk", kInit);
  ASSERT_EQ(engine.loadBank("Init.bnk"), Result::Success);
  engine.registerObject(2, "GLOBAL_SOUND");
  engine.registerObject(7, "Robot");

  EXPECT_EQ(engine.setSwitch("Surface", "grass", 7), Result::Success);
  EXPECT_EQ(engine.setSwitch("Surface", "ice", 7), Result::UnknownName);
  EXPECT_EQ(engine.setSwitch("Surface", "stone", 8), Result::UnknownObject);
  EXPECT_EQ(engine.setState("Music", "battle"), Result::Success);
  EXPECT_EQ(engine.setState("Music", "grass"), Result::UnknownName);
  EXPECT_EQ(engine.setState("Surface", "grass"), Result::UnknownName);

  recorded->records.clear();
  engine.postEvent("step", 7);  // grass: the hum
  engine.postEvent("step", 2);  // no switch set: nothing
  engine.postEvent("music", 2);
  EXPECT_EQ(engine.postTrigger("hit", audio::kNoObject), Result::Success);
  EXPECT_EQ(engine.postTrigger("miss", 7), Result::UnknownName);
  ASSERT_EQ(recorded->records.size(), 3u);
  EXPECT_EQ(recorded->records[0].media, "hum");
  EXPECT_EQ(recorded->records[0].object, 7u);
  EXPECT_EQ(recorded->records[1].media, "hum");
  EXPECT_EQ(recorded->records[1].object, 2u);
  EXPECT_EQ(recorded->records[2].media, "beep");
  EXPECT_EQ(recorded->records[2].object, audio::kNoObject);

  // Leaving stops what plays on the object.
  engine.unregisterObject(7);
  EXPECT_EQ(recorded->records.back().kind, Record::Stop);
  EXPECT_EQ(recorded->records.back().id, recorded->records[0].id);
  EXPECT_EQ(engine.unregisterObject(7), Result::UnknownObject);
}

TEST_F(SoundEngineTest, TheListenerAndAnEngineNotStarted) {
  EXPECT_EQ(engine.loadBank("Init.bnk"), Result::NotInitialised);
  EXPECT_EQ(engine.postEvent("play_beep", 2), audio::kInvalidPlayingId);
  EXPECT_EQ(engine.renderAudio(), Result::NotInitialised);
  EXPECT_EQ(engine.registerObject(2, "GLOBAL_SOUND"), Result::NotInitialised);
  start();
  audio::ListenerPlacement l{{0, 0, 1}, {0, 1, 0}, {4, 5, 6}};
  EXPECT_EQ(engine.setListenerPosition(l, 0), Result::Success);
  EXPECT_EQ(engine.setListenerPosition(l, 8), Result::Fail);
  ASSERT_EQ(recorded->records.size(), 1u);
  EXPECT_EQ(recorded->records[0].kind, Record::Listener);
  EXPECT_EQ(recorded->records[0].listener, l);
  EXPECT_EQ(engine.registerObject(audio::kNoObject, "x"), Result::Fail);
}

}  // namespace
}  // namespace Thornwick::testing
