// The sound engine on the recording back end (and the null one): bank
// loading and its errors, media shared between banks, events and their
// voices, the voice limit, distance and 2D, states and switches that lead
// the loops of a playing post, and a clean start after term.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "BankFolder.h"
#include "platform/os/Files.h"
#include "support/FakeClock.h"

namespace Thornwick::testing {
namespace {

using audio::Result;
using Record = audio::RecordingOutput::Record;

class SoundEngineTest : public BankFolder {
 protected:
  // ASSERT_EQ returns from this helper only, so a failed load is reported but the calling test
  // goes on.
  void loadInit(const std::string& text = kInit) {
    write(root_ / "assets" / "sound" / "Init.bnk", text);
    ASSERT_EQ(engine.loadBank("Init.bnk"), Result::Success) << engine.lastError();
  }
};

TEST_F(SoundEngineTest, OggMediaAreProbedAtLoadAndDecodedWholeOrInPieces) {
  audio::Media media;
  std::string error;
  const std::string mono = audio::encodeToneOgg(0.25, 440.0, 22050);
  ASSERT_TRUE(audio::probeOgg(mono, media, error)) << error;
  EXPECT_EQ(media.channels, 1);
  EXPECT_EQ(media.rate, 22050);
  EXPECT_NEAR(media.seconds(), 0.25, 0.001);
  EXPECT_TRUE(media.positioned());
  EXPECT_FALSE(media.streamed());
  std::vector<std::int16_t> samples;
  ASSERT_TRUE(audio::decodeOgg(mono, samples, error)) << error;
  // Mono media hold one sample per frame, so the whole decode is exactly the probed frame count
  // long.
  EXPECT_EQ(samples.size(), size_t(media.frames));

  // Piece by piece, and again from the start, the same samples.
  audio::OggReader reader(mono);
  ASSERT_TRUE(reader.isOpen());
  // The 100 spare samples mean a reader that returned more than the probe counted shows up as a
  // count mismatch rather than writing past the buffer.
  std::vector<std::int16_t> pieces(samples.size() + 100);
  long got = 0;
  // Reads 1000 at a time until read returns 0 at the end or -1 on failure.
  for (long n; (n = reader.read(pieces.data() + got, 1000)) > 0;) got += n;
  EXPECT_EQ(got, media.frames);
  pieces.resize(size_t(got));
  EXPECT_EQ(pieces, samples);
  // After a rewind, the first ten samples must match the start of the whole decode.
  ASSERT_TRUE(reader.rewind());
  std::int16_t first[10];
  EXPECT_EQ(reader.read(first, 10), 10);
  EXPECT_TRUE(std::equal(first, first + 10, samples.begin()));

  audio::Media stereo;
  ASSERT_TRUE(audio::probeOgg(audio::encodeToneOgg(0.1, 440.0, 22050, 2), stereo, error));
  EXPECT_EQ(stereo.channels, 2);
  EXPECT_FALSE(stereo.positioned()) << "stereo media always play at the listener";

  // Three inputs that must fail the same way: text that only begins like an Ogg page, an empty
  // string, and a real file cut to its first 40 bytes.
  for (const std::string& bad : {std::string("OggS but not really"), std::string(), mono.substr(0, 40)}) {
    EXPECT_FALSE(audio::probeOgg(bad, media, error));
    EXPECT_EQ(error, "not an Ogg Vorbis file");
    EXPECT_FALSE(audio::decodeOgg(bad, samples, error));
    audio::OggReader none(bad);
    EXPECT_FALSE(none.isOpen());
    // An unopened reader reports -1, which the read loops in this file treat as an end.
    EXPECT_EQ(none.read(first, 10), -1);
  }
}

// A download padded with zeros, or any tail that holds no page, once cost
// the probe the square of the tail's length; now a probe goes through each
// byte at most twice (the library's reads of the headers, one pass over the
// pages up to the stream's end), whatever the tail.
TEST_F(SoundEngineTest, OggProbeWorkGrowsWithTheFileNotWithTheSquareOfItsTail) {
  const std::string tone = audio::encodeToneOgg(0.25, 440.0, 22050);
  // The same file without the end-of-stream mark on its last page (a file
  // cut short has none): the pass then goes on to the end.
  std::string unended = tone;
  // The last "OggS" capture pattern in the file marks where its final page begins.
  const size_t lastPage = unended.rfind("OggS");
  ASSERT_NE(lastPage, std::string::npos);
  // Byte 5 of an Ogg page header holds its flags, and clearing 0x04 removes the end-of-stream
  // flag.
  unended[lastPage + 5] &= ~0x04;
  ogg_page page;
  page.header = reinterpret_cast<unsigned char*>(&unended[lastPage]);
  // A page header is 27 fixed bytes plus one lacing byte per segment, and byte 26 holds the
  // segment count.
  page.header_len = 27 + static_cast<unsigned char>(unended[lastPage + 26]);
  page.body = page.header + page.header_len;
  page.body_len = long(unended.size() - lastPage) - page.header_len;
  // Changing the flag broke the page's CRC. Recomputing it keeps the page valid, so the missing
  // end mark is the only difference.
  ogg_page_checksum_set(&page);

  audio::Media plain;
  std::string error;
  ASSERT_TRUE(audio::probeOgg(tone, plain, error)) << error;
  // 16 << 20 bytes is 16 MB, the same length as the largest zero tails.
  std::string noise(16 << 20, '\0');
  uint32_t seed = 1;
  // The fixed seed makes the noise the same on every run; each byte is the top 8 bits of the
  // generator's next value.
  for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"1 MB of zeros", tone + std::string(1 << 20, '\0')},
      {"16 MB of zeros", tone + std::string(16 << 20, '\0')},
      {"no end mark, 16 MB of zeros", unended + std::string(16 << 20, '\0')},
      {"no end mark, 16 MB of noise", unended + noise},
  };
  for (const Case& c : cases) {
    audio::Media media;
    size_t read = 0;
    // The fourth argument reports how many bytes the probe read, which the bound below is checked
    // against.
    ASSERT_TRUE(audio::probeOgg(c.bytes, media, error, &read)) << c.name << ": " << error;
    // Trailing bytes add no frames, whatever they are.
    EXPECT_EQ(media.frames, plain.frames) << c.name;
    EXPECT_LE(read, 2 * c.bytes.size()) << c.name;
  }
}

// A chained file (Ogg files written one after the other) is its first link,
// whose channels and rate the media has: the links after it are not played,
// whole or damaged. The library's seekable open leaked what it had read of a
// damaged second link.
TEST_F(SoundEngineTest, AChainedOggIsItsFirstLinkAndADamagedSecondLeaksNothing) {
  const std::string first = audio::encodeToneOgg(0.25, 440.0, 22050);
  // The second link is stereo and twice as long, so taking any of it would change the channels or
  // the frame count checked below.
  const std::string second = audio::encodeToneOgg(0.5, 220.0, 22050, 2);
  std::vector<std::int16_t> firstSamples, samples;
  std::string error;
  ASSERT_TRUE(audio::decodeOgg(first, firstSamples, error)) << error;
  const std::pair<const char*, std::string> cases[] = {
      {"a whole second link", first + second},
      {"the second cut in its first page", first + second.substr(0, 20)},
      {"the second cut in its headers", first + second.substr(0, 200)},
      {"the second cut in its sound", first + second.substr(0, second.size() / 2)},
      {"the second damaged in its headers", first + second.substr(0, 100) + std::string(300, 'x') + second.substr(400)},
  };
  for (const auto& [name, bytes] : cases) {
    audio::Media media;
    ASSERT_TRUE(audio::probeOgg(bytes, media, error)) << name << ": " << error;
    EXPECT_EQ(media.channels, 1) << name;
    EXPECT_EQ(size_t(media.frames), firstSamples.size()) << name;
    ASSERT_TRUE(audio::decodeOgg(bytes, samples, error)) << name << ": " << error;
    EXPECT_EQ(samples, firstSamples) << name;
    audio::OggReader reader(bytes);
    ASSERT_TRUE(reader.isOpen()) << name;
    // Two passes check that a rewind goes back to the first link and that the second read also
    // stops at that link's end.
    for (int pass = 0; pass < 2; ++pass) {
      // The 4096 spare samples leave room for a reader that strays into the second link, so the
      // count check catches it instead of the buffer overflowing.
      std::vector<std::int16_t> piece(firstSamples.size() + 4096);
      long got = 0;
      for (long n; (n = reader.read(piece.data() + got, 1000)) > 0;) got += n;
      EXPECT_EQ(size_t(got), firstSamples.size()) << name << ", pass " << pass;
      EXPECT_TRUE(std::equal(firstSamples.begin(), firstSamples.end(), piece.begin())) << name;
      ASSERT_TRUE(reader.rewind()) << name;
    }
  }
}

TEST_F(SoundEngineTest, InitBankFirstThenOthersFromTheLanguageFolderOrTheBase) {
  start();
  write(root_ / "assets" / "sound" / "Init.bnk", kInit);
  write(root_ / "assets" / "sound" / "Level.bnk", "OSTBANK 1\nevent lvl play:beep\n");
  // This bank sits in the language folder and its media path climbs back to the base folder; the
  // 2d option is what makes the media flat.
  write(root_ / "assets" / "sound" / "English(US)" / "Voice.bnk", "OSTBANK 2\nmedia v ../beep.ogg 2d\nevent talk play:v\n");
  // Any bank other than Init.bnk is refused until Init.bnk has loaded.
  EXPECT_EQ(engine.loadBank("Level.bnk"), Result::Fail);
  EXPECT_EQ(engine.lastError(), "bank \"Level.bnk\": \"Init.bnk\" must be loaded first");
  EXPECT_EQ(engine.loadBank("Init.bnk"), Result::Success);
  EXPECT_EQ(engine.loadBank("Init.bnk"), Result::AlreadyLoaded);
  EXPECT_EQ(engine.loadBank("Level.bnk"), Result::Success);
  // Voice.bnk is not in the base folder, so it is found under English(US).
  EXPECT_EQ(engine.loadBank("Voice.bnk"), Result::Success) << engine.lastError();
  EXPECT_EQ(engine.loadedBanks(), (std::vector<std::string>{"Init.bnk", "Level.bnk", "Voice.bnk"}));
  ASSERT_NE(engine.findMedia("v"), nullptr);
  EXPECT_TRUE(engine.findMedia("v")->flat);
  EXPECT_EQ(engine.unloadBank("Level.bnk"), Result::Success);
  // A bank that is no longer loaded is an unknown name when unloaded again.
  EXPECT_EQ(engine.unloadBank("Level.bnk"), Result::UnknownName);
  EXPECT_EQ(engine.loadBank("Nothing.bnk"), Result::FileNotFound);
  EXPECT_EQ(engine.lastError(), "bank \"Nothing.bnk\" is not in \"assets\\sound\\\"");
}

TEST_F(SoundEngineTest, MalformedBanksAreRefusedWholeWithTheirLine) {
  // Each case is the whole of Init.bnk. Errors are matched as substrings because the full message
  // begins with the bank's path. The cases show that version 1 takes no media options and version
  // 2 does, and that near must be above 0 and below far.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "bank \"assets\\sound\\Init.bnk\" is empty"},
      {"RIFF\x01\x02\x00\xff", "line 1: not a bank (no \"OSTBANK 2\" line)"},
      {"OSTBANK 3\n", "line 1: bank format version 3 is not known"},
      {"OSTBANK 1\nmedia beep\n", "line 2: \"media\" needs a name and at least one more word"},
      {"OSTBANK 1\nmedia a beep.ogg 2d\n", "line 2: \"media\" takes a name and a file"},
      {"OSTBANK 2\nmedia a beep.ogg loud\n", "line 2: media option \"loud\" is not 2d, near=<units> or far=<units>"},
      {"OSTBANK 2\nmedia a beep.ogg near=x\n", "line 2: \"near=x\" is not a distance in units"},
      {"OSTBANK 2\nmedia a beep.ogg far=-3\n", "line 2: \"far=-3\" is not a distance in units"},
      {"OSTBANK 2\nmedia a beep.ogg near=600 far=500\n", "line 2: media \"a\" needs 0 < near < far"},
      {"OSTBANK 2\nmedia a beep.ogg near=0\n", "line 2: media \"a\" needs 0 < near < far"},
      {"OSTBANK 1\nmedia a beep.ogg\nmedia a hum.ogg\n", "line 3: media \"a\" is declared twice"},
      {"OSTBANK 1\nevent e play:nope\n", "line 2: media \"nope\" is not declared"},
      {"OSTBANK 1\nmedia a beep.ogg\nevent e jump:a\n", "line 3: action \"jump:a\" is not play:, loop:, stop: or stopall"},
      {"OSTBANK 1\nmedia a beep.ogg\nevent e play:a@X\n", "line 3: condition \"X\" is not <group>=<value>"},
      {"OSTBANK 1\nmedia a beep.ogg\nevent e play:a@X=y\n", "line 3: \"y\" is not a value of a group \"X\""},
      {"OSTBANK 1\nstate G a\nswitch G b\n", "line 3: \"G\" is both a state and a switch group"},
      {"OSTBANK 1\nmedia a beep.ogg\nevent e play:a\nevent e stopall\n", "line 4: event \"e\" is declared twice"},
      {"OSTBANK 1\ntrigger t nothing\n", "line 2: event \"nothing\" is not declared"},
      {"OSTBANK 1\nevent e stopall\ntrigger t e\ntrigger t e\n", "line 4: trigger \"t\" is declared twice"},
      {"OSTBANK 1\nsound a b\n", "line 2: \"sound\" is not media, state, switch, event or trigger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh engine per case, ended at the bottom of the loop, so nothing from a refused bank
    // reaches the next case.
    start();
    write(root_ / "assets" / "sound" / "Init.bnk", c.text);
    EXPECT_EQ(engine.loadBank("Init.bnk"), Result::InvalidFile);
    EXPECT_NE(engine.lastError().find(c.error), std::string::npos) << engine.lastError();
    // A refused bank leaves nothing behind, not even the media declared before its bad line.
    EXPECT_TRUE(engine.loadedBanks().empty());
    EXPECT_TRUE(engine.mediaNames().empty());
    engine.term();
  }
}

// A media file that cannot be taken costs its own sound only: the bank
// loads without it, says why in one warning naming the bank, its line and
// the file, and the events that would play it play nothing.
TEST_F(SoundEngineTest, AMediaFileThatCannotBeTakenLeavesOnlyItsOwnSoundOut) {
  // Each case names a file for media "bad" that cannot be taken, with the reason the warning must
  // give. The NUL case builds its string with an explicit length so the embedded byte is kept.
  struct Case {
    std::string file;  // as the bank names it
    const char* why;
  } cases[] = {
      {"gone.ogg", "it is missing"},
      {"Init.bnk", "not an Ogg Vorbis file"},
      {".", "it is a folder, not a file"},
      {"folder", "it is a folder, not a file"},
      {std::string("be\0ep.ogg", 8), "it is not a file (its name holds a NUL byte)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    start();
    // The folder is made before the bank names it, so the "folder" case points at a directory.
    std::filesystem::create_directories(root_ / "assets" / "sound" / "folder");
    write(root_ / "assets" / "sound" / "Init.bnk",
          "OSTBANK 2\nmedia good beep.ogg\nmedia bad " + c.file + " 2d\nevent both play:good play:bad\nevent one play:bad\n");
    ASSERT_EQ(engine.loadBank("Init.bnk"), Result::Success) << engine.lastError();
    // Exactly one warning, with the file name rendered by os::quoted.
    EXPECT_EQ(engine.lastWarnings(), std::vector<std::string>{"bank \"assets\\sound\\Init.bnk\" line 3: media file " +
                                                              os::quoted(c.file) + ": " + c.why +
                                                              "; what plays media \"bad\" stays silent"});
    EXPECT_EQ(engine.mediaNames(), std::vector<std::string>{"good"});
    // "both" starts only the good voice and still returns a valid id.
    EXPECT_NE(engine.postEvent("both", audio::kNoObject), audio::kInvalidPlayingId);
    EXPECT_EQ(engine.voiceCount(), 1u) << "the good media plays";
    EXPECT_NE(engine.postEvent("one", audio::kNoObject), audio::kInvalidPlayingId) << "an event left with nothing to play is no fault";
    EXPECT_EQ(engine.voiceCount(), 1u);
    // The next load starts with no warning.
    write(root_ / "assets" / "sound" / "Other.bnk", "OSTBANK 2\nevent quiet stopall\n");
    EXPECT_EQ(engine.loadBank("Other.bnk"), Result::Success);
    // Warnings are cleared at each load, so a load with no problem reports none.
    EXPECT_TRUE(engine.lastWarnings().empty());
    engine.term();
  }
}

TEST_F(SoundEngineTest, BanksShareMediaByNameAndTheLastBankToGoTakesThem) {
  start();
  loadInit();
  const audio::Media* beep = engine.findMedia("beep");
  ASSERT_NE(beep, nullptr);
  // Each refused text redeclares something from Init.bnk in Other.bnk. Media with the same name
  // but another file or other options is refused, and so is a second event with the same name.
  struct Refused {
    const char* text;
    const char* error;
  } refused[] = {
      {"OSTBANK 2\nmedia beep hum.ogg\n",
       "bank \"assets\\sound\\Other.bnk\" line 2: media \"beep\" is declared in bank \"Init.bnk\" with another file "
       "or options"},
      {"OSTBANK 2\nmedia beep beep.ogg 2d\n", "line 2: media \"beep\" is declared in bank \"Init.bnk\""},
      {"OSTBANK 2\nmedia beep beep.ogg far=900\n", "line 2: media \"beep\" is declared in bank \"Init.bnk\""},
      {"OSTBANK 1\nevent play_beep play:hum\n", "bank \"assets\\sound\\Other.bnk\" line 2: event \"play_beep\" is declared twice"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.text);
    write(root_ / "assets" / "sound" / "Other.bnk", r.text);
    EXPECT_EQ(engine.loadBank("Other.bnk"), Result::InvalidFile);
    EXPECT_NE(engine.lastError().find(r.error), std::string::npos) << engine.lastError();
  }
  // Same file and no options as in Init.bnk, so the media is shared instead of refused.
  write(root_ / "assets" / "sound" / "Level.bnk", "OSTBANK 2\nmedia beep beep.ogg\nevent lvl loop:beep\n");
  ASSERT_EQ(engine.loadBank("Level.bnk"), Result::Success) << engine.lastError();
  // The same pointer shows the shared media was not loaded a second time.
  EXPECT_EQ(engine.findMedia("beep"), beep) << "loaded once";
  EXPECT_EQ(engine.loadedBanks(), (std::vector<std::string>{"Init.bnk", "Level.bnk"}));

  engine.registerObject(7, "Robot");
  audio::PlayingId level = engine.postEvent("lvl", 7);
  audio::PlayingId hum = engine.postEvent("play_hum", 7);
  // Unloading Init.bnk drops only the media that no other loaded bank declares.
  EXPECT_EQ(engine.unloadBank("Init.bnk"), Result::Success);
  EXPECT_TRUE(engine.isPlaying(level)) << "the level bank still uses the beep";
  EXPECT_FALSE(engine.isPlaying(hum)) << "the hum went with its only bank";
  EXPECT_EQ(engine.findMedia("beep"), beep);
  EXPECT_EQ(engine.findMedia("hum"), nullptr);
  EXPECT_EQ(engine.unloadBank("Level.bnk"), Result::Success);
  EXPECT_FALSE(engine.isPlaying(level));
  EXPECT_TRUE(engine.mediaNames().empty());
  EXPECT_EQ(engine.voiceCount(), 0u);
  // Once the last bank goes, the recording output holds no voice either.
  EXPECT_EQ(recorded->playingCount(), 0u);
}

TEST_F(SoundEngineTest, EventsPlayOnTheirObjectAtItsPlaceAndEndInRenderedTime) {
  start();
  loadInit();
  EXPECT_EQ(engine.registerObject(7, "Robot"), Result::Success);
  // The emitter is at (100, 200, 0), about 224 units from the listener at the origin, facing along
  // the second vector.
  audio::Placement at{{100, 200, 0}, {0, 0, 1}};
  EXPECT_EQ(engine.setPosition(7, at), Result::Success);
  EXPECT_EQ(engine.setPosition(9, at), Result::UnknownObject);

  audio::PlayingId beep = engine.postEvent("play_beep", 7);
  ASSERT_NE(beep, audio::kInvalidPlayingId);
  // eventId finds the same event from the name in another case, and playing ids go up by one per
  // post.
  EXPECT_EQ(engine.postEvent(audio::eventId("PLAY_BEEP"), 7), beep + 1);
  EXPECT_EQ(engine.postEvent("nothing", 7), audio::kInvalidPlayingId);
  EXPECT_EQ(engine.postEvent("play_beep", 9), audio::kInvalidPlayingId);
  // Only the two successful posts produced records; the failed ones recorded nothing.
  ASSERT_EQ(recorded->records.size(), 2u);
  const Record& play = recorded->records[0];
  EXPECT_EQ(play.kind, Record::Play);
  EXPECT_EQ(play.id, beep);
  EXPECT_EQ(play.object, 7u);
  EXPECT_EQ(play.media, "beep");
  EXPECT_TRUE(play.positioned);
  EXPECT_EQ(play.placement, at);
  EXPECT_FLOAT_EQ(play.gain, 1.0f) << "224 units away: within the default near distance";
  // Each post gets its own voice, even for the same event on the same object.
  EXPECT_NE(recorded->records[1].voice, play.voice);

  // From now on, each render moves the recording output 0.1 s forward.
  recorded->step = 0.1;
  std::int32_t ms = -1;
  EXPECT_EQ(engine.renderAudio(), Result::Success);
  EXPECT_EQ(engine.getPlayPosition(beep, ms), Result::Success);
  EXPECT_EQ(ms, 100);
  engine.renderAudio();
  engine.renderAudio();  // 0.3 s: past the 0.25 s tone
  EXPECT_EQ(engine.getPlayPosition(beep, ms), Result::Fail);
  // A failed position query also sets ms to 0.
  EXPECT_EQ(ms, 0);
  EXPECT_FALSE(engine.isPlaying(beep));
  EXPECT_EQ(engine.voiceCount(), 0u);
  EXPECT_TRUE(recordsOf(Record::Stop).empty()) << "the output ended them itself";

  audio::PlayingId hum = engine.postEvent("play_hum", 7);
  // Six renders reach 0.6 s into a 0.5 s loop, which wraps to 0.1 s, so about 100 ms.
  for (int i = 0; i < 6; ++i) engine.renderAudio();  // looped: 0.6 s into a 0.5 s tone
  EXPECT_EQ(engine.getPlayPosition(hum, ms), Result::Success);
  EXPECT_NEAR(ms, 100, 1);
  engine.postEvent("stop_hum", 7);
  ASSERT_EQ(recordsOf(Record::Stop).size(), 1u);
  // The stop hits the voice that the hum's play started.
  EXPECT_EQ(recordsOf(Record::Stop)[0].voice, recordsOf(Record::Play).back().voice);
  EXPECT_EQ(engine.getPlayPosition(hum, ms), Result::Fail);
}

TEST_F(SoundEngineTest, StatesSwitchesAndTriggersChooseAtThePost) {
  start();
  loadInit();
  engine.registerObject(2, "GLOBAL_SOUND");
  engine.registerObject(7, "Robot");

  EXPECT_EQ(engine.setSwitch("Surface", "grass", 7), Result::Success);
  EXPECT_EQ(engine.setSwitch("Surface", "ice", 7), Result::UnknownName);
  // Object 8 was never registered.
  EXPECT_EQ(engine.setSwitch("Surface", "stone", 8), Result::UnknownObject);
  EXPECT_EQ(engine.setState("Music", "battle"), Result::Success);
  // "grass" is a Surface value, not a Music one, and Surface is a switch group, so setState
  // refuses it on the next line too.
  EXPECT_EQ(engine.setState("Music", "grass"), Result::UnknownName);
  EXPECT_EQ(engine.setState("Surface", "grass"), Result::UnknownName);

  recorded->records.clear();
  engine.postEvent("step", 7);  // grass: the hum
  EXPECT_NE(engine.postEvent("step", 2), audio::kInvalidPlayingId) << "no switch set: nothing plays, nothing failed";
  engine.postEvent("music", 2);
  EXPECT_EQ(engine.postTrigger("hit", audio::kNoObject), Result::Success);
  EXPECT_EQ(engine.postTrigger("miss", 7), Result::UnknownName);
  auto plays = recordsOf(Record::Play);
  // Three plays: "step" on 7 picks the hum through grass, "music" on 2 picks the hum because the
  // state is battle, and the trigger "hit" fires play_beep with no object.
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].media, "hum");
  EXPECT_EQ(plays[0].object, 7u);
  EXPECT_EQ(plays[1].media, "hum");
  EXPECT_EQ(plays[1].object, 2u);
  EXPECT_EQ(plays[2].media, "beep");
  EXPECT_EQ(plays[2].object, audio::kNoObject);
  EXPECT_FALSE(plays[2].positioned) << "a sound of no object plays at the listener";

  // Leaving stops what plays on the object.
  engine.unregisterObject(7);
  // Unregistering object 7 stops only the voice playing on it.
  ASSERT_EQ(recordsOf(Record::Stop).size(), 1u);
  EXPECT_EQ(recordsOf(Record::Stop)[0].voice, plays[0].voice);
  EXPECT_EQ(engine.unregisterObject(7), Result::UnknownObject);
}

TEST_F(SoundEngineTest, StatesAndSwitchesLeadTheLoopsOfAPlayingPost) {
  start();
  loadInit(
      "OSTBANK 2\n"
      "media calm hum.ogg 2d\n"
      "media battle beep.ogg 2d\n"
      "state Music calm battle\n"
      "switch Surface stone grass\n"
      "event music loop:calm@Music=calm loop:battle@Music=battle play:battle@Music=calm\n"
      "event steps loop:calm@Surface=stone loop:battle@Surface=grass\n");
  engine.registerObject(2, "GLOBAL_SOUND");
  engine.registerObject(7, "Robot");
  engine.registerObject(8, "Robot");
  engine.setState("Music", "calm");
  audio::PlayingId music = engine.postEvent("music", 2);
  // With the state calm, the post starts the calm loop and the one-shot play:battle@Music=calm.
  ASSERT_EQ(recordsOf(Record::Play).size(), 2u);  // the calm loop and a one-shot

  size_t from = recorded->records.size();
  // The state change swaps the post's loops, stopping calm and starting battle, while the one-shot
  // already playing is left alone.
  EXPECT_EQ(engine.setState("Music", "battle"), Result::Success);
  auto stops = recordsOf(Record::Stop, from);
  auto plays = recordsOf(Record::Play, from);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].voice, recordsOf(Record::Play)[0].voice) << "the calm loop stops";
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].media, "battle");
  EXPECT_TRUE(plays[0].looped);
  EXPECT_EQ(plays[0].id, music) << "under the same playing id";
  EXPECT_EQ(engine.voiceCount(), 2u) << "the one-shot plays on";
  from = recorded->records.size();
  engine.setState("Music", "battle");
  EXPECT_EQ(recorded->records.size(), from) << "the same state changes nothing";

  engine.setSwitch("Surface", "stone", 7);
  audio::PlayingId steps = engine.postEvent("steps", 7);
  from = recorded->records.size();
  // Object 8 never posted "steps", so its switch has nothing to lead.
  engine.setSwitch("Surface", "grass", 8);
  EXPECT_EQ(recorded->records.size(), from) << "another object's switch";
  engine.setSwitch("Surface", "grass", 7);
  // Object 7's switch swaps its loop from calm to battle under the same playing id.
  ASSERT_EQ(recordsOf(Record::Play, from).size(), 1u);
  EXPECT_EQ(recordsOf(Record::Play, from)[0].media, "battle");
  EXPECT_EQ(recordsOf(Record::Play, from)[0].id, steps);
  EXPECT_EQ(recordsOf(Record::Stop, from).size(), 1u);

  // A post that has ended follows nothing: the steps stop with their object
  // and come back with no switch change.
  engine.unregisterObject(7);
  engine.registerObject(7, "Robot");
  from = recorded->records.size();
  engine.setSwitch("Surface", "stone", 7);
  // The post ended with its object, so the new switch value starts nothing.
  EXPECT_EQ(recorded->records.size(), from);
}

TEST_F(SoundEngineTest, EveryVoiceIsTrackedAndTheLimitYieldsByItsRule) {
  const char* bank =
      "OSTBANK 2\n"
      "media beep beep.ogg\n"
      "media hum hum.ogg\n"
      "event two play:beep play:hum\n"
      "event loops loop:beep loop:hum\n"
      "event shot play:beep\n"
      "event loop loop:hum\n"
      "event silence stopall\n";
  using Steps = std::function<void(audio::SoundEngine&, std::vector<audio::PlayingId>&)>;
  // Every playing id is kept, invalid ones included, so `playing[i]` lines up with the order of
  // the posts.
  auto post = [](const char* event, audio::GameObjectId object, int times = 1) {
    return [=](audio::SoundEngine& e, std::vector<audio::PlayingId>& ids) {
      for (int i = 0; i < times; ++i) ids.push_back(e.postEvent(event, object));
    };
  };
  // Expected outcomes under each limit. A new one-shot displaces the oldest one-shot, one out of
  // earshot goes first, a loop displaces a one-shot, and when only loops hold voices a new post is
  // refused.
  struct Case {
    const char* what;
    int limit;
    std::vector<Steps> steps;
    size_t voices;
    std::vector<bool> playing;  // per post, in order
  } cases[] = {
      {"two plays", 64, {post("two", 7)}, 2, {true}},
      {"two loops then stopall", 64, {post("loops", 7), post("silence", 7)}, 0, {false, false}},
      {"300 one-shots of two sounds", 64, {post("two", 7, 300)}, 64, {}},
      {"the oldest one-shot yields", 3, {post("shot", 7, 4)}, 3, {false, true, true, true}},
      {"out of earshot yields first", 3, {post("shot", 7), post("shot", 8), post("shot", 7), post("shot", 7)}, 3,
       {true, false, true, true}},
      {"loops never yield", 2, {post("loop", 7, 2), post("shot", 7), post("loop", 7)}, 2, {true, true, false, false}},
      {"a loop takes a one-shot's place", 2, {post("shot", 7), post("loop", 7, 2)}, 2, {false, true, true}},
      {"unregister while playing", 64, {post("loops", 7), post("loops", 8), [](audio::SoundEngine& e, auto&) {
                                          e.unregisterObject(7);
                                        }},
       2, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.limit);
    loadInit(bank);
    engine.registerObject(7, "near");
    engine.registerObject(8, "far");
    // Object 8 is 10000 units away, past the 5000 units at which a default media's gain is already
    // 0, so its voices are out of earshot.
    engine.setPosition(8, {{10000, 0, 0}, {}});
    std::vector<audio::PlayingId> ids;
    for (const Steps& step : c.steps) step(engine, ids);
    EXPECT_EQ(engine.voiceCount(), c.voices);
    EXPECT_EQ(recorded->playingCount(), engine.voiceCount()) << "the output holds what the engine counts";
    if (!c.playing.empty()) {
      ASSERT_EQ(ids.size(), c.playing.size());
      for (size_t i = 0; i < ids.size(); ++i) {
        std::int32_t ms = -1;
        EXPECT_EQ(engine.isPlaying(ids[i]), c.playing[i]) << "post " << i;
        // The position query succeeds exactly when isPlaying says the post plays.
        EXPECT_EQ(engine.getPlayPosition(ids[i], ms) == Result::Success, c.playing[i]) << "post " << i;
      }
    }
    for (audio::PlayingId id : ids)
      if (std::string(c.what) != "loops never yield") EXPECT_NE(id, audio::kInvalidPlayingId);
    engine.term();
  }
  // The refused posts of "loops never yield" say so.
  start(2);
  loadInit(bank);
  engine.registerObject(7, "near");
  engine.postEvent("loop", 7);
  engine.postEvent("loop", 7);
  EXPECT_EQ(engine.postEvent("shot", 7), audio::kInvalidPlayingId);
  // The message names the media that was refused and how many loops hold the voices.
  EXPECT_EQ(engine.lastError(), "no voice is free for \"beep\" (2 loops play)");
  // A post of which one sound started still plays; the output refusing
  // every sound fails it.
  engine.term();
  start();
  loadInit(bank);
  engine.registerObject(7, "near");
  // The recording output now takes only one voice, so "two" starts just one of its two sounds and
  // still succeeds.
  recorded->capacity = 1;
  audio::PlayingId two = engine.postEvent("two", 7);
  EXPECT_NE(two, audio::kInvalidPlayingId);
  EXPECT_EQ(engine.voiceCount(), 1u);
  // With the output full, the shot fails and the count stays at 1.
  EXPECT_EQ(engine.postEvent("shot", 7), audio::kInvalidPlayingId);
  EXPECT_EQ(engine.voiceCount(), 1u);
}

TEST_F(SoundEngineTest, EachSoundFadesWithItsDistanceUnlessItIs2D) {
  writeSound("stereo.ogg", audio::encodeToneOgg(0.25, 440.0, 22050, 2));
  start();
  // Media with no options use the default distances, "wide" sets near 1000 and far 2000, and the
  // stereo file is never positioned.
  loadInit(
      "OSTBANK 2\n"
      "media plain beep.ogg\n"
      "media flat beep.ogg 2d\n"
      "media wide beep.ogg near=1000 far=2000\n"
      "media stereo stereo.ogg\n"
      "event plain play:plain\nevent flat play:flat\nevent wide play:wide\nevent stereo play:stereo\n"
      "trigger loose plain\n");
  engine.registerObject(7, "emitter");
  // The expected gains fit near/d × (far−d)/(far−near), with 1 within near and 0 from far on. With
  // the defaults of 250 and 5000, a distance of 500 gives 250/500 × 4500/4750. For "wide" at 1500
  // units it is 1000/1500 × 500/1000.
  struct Case {
    const char* event;
    audio::Vector at;
    bool positioned;
    float gain;
  } cases[] = {
      {"plain", {0, 0, 0}, true, 1.0f},
      {"plain", {250, 0, 0}, true, 1.0f},
      {"plain", {500, 0, 0}, true, 0.5f * 4500.0f / 4750.0f},
      {"plain", {0, 0, -1000}, true, 0.25f * 4000.0f / 4750.0f},
      {"plain", {3000, 4000, 0}, true, 0.0f},
      {"flat", {500, 0, 0}, false, 1.0f},
      {"stereo", {500, 0, 0}, false, 1.0f},
      {"wide", {500, 0, 0}, true, 1.0f},
      {"wide", {0, 1500, 0}, true, 1000.0f / 1500.0f * 500.0f / 1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    // Only the position changes between cases; the facing keeps its default.
    engine.setPosition(7, {c.at, {}});
    size_t from = recorded->records.size();
    engine.postEvent(c.event, 7);
    auto plays = recordsOf(Record::Play, from);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].positioned, c.positioned);
    EXPECT_NEAR(plays[0].gain, c.gain, 1e-5);
  }
  size_t from = recorded->records.size();
  engine.postTrigger("loose", audio::kNoObject);
  // A trigger with no object plays even positioned media at the listener.
  EXPECT_FALSE(recordsOf(Record::Play, from)[0].positioned);

  // Moving the listener or the emitter re-places the voices at the next
  // render, and nothing moving sends nothing.
  engine.term();
  start();
  loadInit("OSTBANK 2\nmedia plain hum.ogg\nevent plain loop:plain\n");
  engine.registerObject(7, "emitter");
  engine.setPosition(7, {{500, 0, 0}, {}});
  engine.postEvent("plain", 7);
  // The third vector places the listener at (500, 0, 0), right on the emitter, so the next
  // render's gain is 1.
  engine.setListenerPosition({{0, 0, -1}, {0, 1, 0}, {500, 0, 0}});
  from = recorded->records.size();
  engine.renderAudio();
  auto places = recordsOf(Record::Place, from);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_FLOAT_EQ(places[0].gain, 1.0f);
  from = recorded->records.size();
  engine.setPosition(7, {{500, 0, 0}, {}});
  engine.renderAudio();
  // Setting the same position again sends no Place record.
  EXPECT_TRUE(recordsOf(Record::Place, from).empty());
  engine.setPosition(7, {{500, 0, 1000}, {}});
  engine.renderAudio();
  ASSERT_EQ(recordsOf(Record::Place, from).size(), 1u);
  // Now 1000 units away: 250/1000 × 4000/4750.
  EXPECT_NEAR(recordsOf(Record::Place, from)[0].gain, 0.25f * 4000.0f / 4750.0f, 1e-5);
}

TEST_F(SoundEngineTest, TheNullOutputPlaysVoicesOutOnTheEnginesClock) {
  FakeClock clock;
  // The null output has no records to read, so this test checks play positions that follow the
  // fake clock instead.
  ASSERT_EQ(engine.init({}, audio::makeNullOutput()), Result::Success);
  loadInit();
  engine.registerObject(7, "Robot");
  audio::PlayingId beep = engine.postEvent("play_beep", 7);
  audio::PlayingId hum = engine.postEvent("play_hum", 7);
  clock.advanceSeconds(0.1);
  engine.renderAudio();
  std::int32_t ms = 0;
  EXPECT_EQ(engine.getPlayPosition(beep, ms), Result::Success);
  // The clock moved 0.1 s, so the position is 100 ms.
  EXPECT_EQ(ms, 100);
  clock.advanceSeconds(0.2);
  engine.renderAudio();
  // At 0.3 s in total the 0.25 s beep has ended, while the looping hum plays on.
  EXPECT_FALSE(engine.isPlaying(beep));
  EXPECT_TRUE(engine.isPlaying(hum));
  EXPECT_EQ(engine.voiceCount(), 1u);
  // Many one-shots later, only the loop plays.
  for (int i = 0; i < 1000; ++i) engine.postEvent("play_beep", 7);
  clock.advanceSeconds(1.0);
  engine.renderAudio();
  // After one more second all 1000 one-shots have ended, leaving only the loop.
  EXPECT_EQ(engine.voiceCount(), 1u);
  engine.term();
}

TEST_F(SoundEngineTest, TermForgetsEverythingThePlayingIdsToo) {
  start();
  loadInit();
  engine.registerObject(7, "Robot");
  // Playing ids start at 1 on a fresh start.
  EXPECT_EQ(engine.postEvent("play_hum", 7), 1u);
  engine.term();
  EXPECT_TRUE(engine.mediaNames().empty());
  start();
  loadInit();
  engine.registerObject(7, "Robot");
  // Term reset the id counter as well, so the first post gets 1 again.
  EXPECT_EQ(engine.postEvent("play_hum", 7), 1u);
}

TEST_F(SoundEngineTest, TheListenerAndAnEngineNotStarted) {
  // Before init, every call is refused without touching an output.
  EXPECT_EQ(engine.loadBank("Init.bnk"), Result::NotInitialised);
  EXPECT_EQ(engine.postEvent("play_beep", 2), audio::kInvalidPlayingId);
  EXPECT_EQ(engine.renderAudio(), Result::NotInitialised);
  EXPECT_EQ(engine.registerObject(2, "GLOBAL_SOUND"), Result::NotInitialised);
  start();
  audio::ListenerPlacement l{{0, 0, 1}, {0, 1, 0}, {4, 5, 6}};
  EXPECT_EQ(engine.setListenerPosition(l, 0), Result::Success);
  EXPECT_EQ(engine.setListenerPosition(l, 3), Result::Success);
  // Listeners 0 and 3 are accepted but 8 is refused, and only listener 0 reaches the output.
  EXPECT_EQ(engine.setListenerPosition(l, 8), Result::Fail);
  ASSERT_EQ(recorded->records.size(), 1u) << "only listener 0 is heard";
  EXPECT_EQ(recorded->records[0].kind, Record::Listener);
  EXPECT_EQ(recorded->records[0].listener, l);
  // kNoObject is what posts with no object use, so it cannot be registered.
  EXPECT_EQ(engine.registerObject(audio::kNoObject, "x"), Result::Fail);
}

}  // namespace
}  // namespace Thornwick::testing
