// The game's sounds and its bank: every event the fight posts (on the
// robot's sound object), the robot's spoken lines, a music loop, and the
// sounds our own scripts post for mines, the player and the laser.
#include <algorithm>
#include <cmath>
#include <map>

#include "tools/content/Assets.h"
#include "tools/content/Audio.h"

namespace content {

namespace {

float note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

// ------------------------------------------------------------ music
// Eight bars at 100 beats a minute in D minor: kick, clanks on the back
// beats, hats, a saw bass and a pad; the second half adds an arpeggio.
// Tails that run past the end come round to the start, so the loop is
// seamless.
Signal music() {
  const float beat = 0.6f, length = 32 * beat;
  Signal out(length + 2);
  for (int b = 0; b < 32; ++b) {
    const float t = b * beat;
    Signal kick = tone(0.4f, [](float s) { return 40 + 90 * std::exp(-s * 30); });
    kick.shape(decay(9));
    out.mix(kick, t, 0.9f);
    if (b % 2 == 1) {
      Signal clank = clang(0.35f, 310, 100 + b, 14);
      clank.mix(noise(0.2f, 200 + b).bandpass(1800, 1.2f).shape(decay(20)), 0, 0.6f);
      out.mix(clank, t, 0.32f);
    }
    for (int h = 0; h < 2; ++h) {
      Signal hat = noise(0.06f, 300 + b * 2 + h).highpass(6000).shape(decay(60));
      out.mix(hat, t + h * beat / 2, h ? 0.12f : 0.18f);
    }
  }
  // D D F D | C C A C | D D F G | A G F E (semitones from A4).
  const int bass[16] = {-31, -31, -28, -31, -33, -33, -36, -33, -31, -31, -28, -26, -24, -26, -28, -29};
  for (int b = 0; b < 32; ++b) {
    const float hz = note(bass[b % 16]);
    Signal n = tone(beat, [hz](float) { return hz; }, 'w');
    n.lowpass(420).shape(envelope(0.01f, beat * 0.5f, beat * 0.45f));
    out.mix(n, b * beat, 0.34f);
  }
  for (int bar = 0; bar < 8; ++bar) {
    const int root = bar % 4 == 1 ? -14 : bar % 4 == 3 ? -12 : -19;  // D, C, D, E
    Signal pad(4 * beat);
    for (int interval : {0, 3, 7}) {
      const float hz = note(root + interval);
      pad.mix(tone(4 * beat, [hz](float t) { return hz * (1 + 0.003f * std::sin(6.28f * 0.5f * t)); }, 't'));
    }
    pad.lowpass(1200).shape(envelope(0.3f, 4 * beat - 0.6f, 0.3f));
    out.mix(pad, bar * 4 * beat, 0.07f);
  }
  const int arp[4] = {-7, -4, 0, 3};  // D5 F5 A5 C6 below A5
  for (int s = 64; s < 128; ++s) {
    const float hz = note(arp[s % 4] + (s / 16 % 2 ? 2 : 0));
    Signal n = tone(beat / 4, [hz](float) { return hz; }, 'q');
    n.lowpass(2500).shape(envelope(0.005f, 0.03f, beat / 4 - 0.04f));
    out.mix(n, s * beat / 4, 0.05f);
  }
  Signal loop(length);
  for (size_t i = 0; i < out.samples.size(); ++i) loop.samples[i % loop.samples.size()] += out.samples[i];
  return loop.normalise(0.8f);
}

// ------------------------------------------------------------ effects
Signal boom(float seconds, float from, float to, uint32_t seed) {
  Signal s = tone(seconds, [=](float t) { return to + (from - to) * std::exp(-t * 8); });
  s.shape(decay(3.5f));
  s.mix(noise(seconds, seed).lowpass(300).shape(decay(6)), 0, 0.8f);
  s.mix(noise(0.15f, seed + 1).bandpass(2500, 0.8f).shape(decay(30)), 0, 0.5f);
  return s.drive(2).normalise();
}

Signal sweep(float seconds, float from, float to) {
  Signal s = tone(seconds, [=](float t) { return from * std::pow(to / from, t / seconds); }, 'w');
  s.mix(tone(seconds, [=](float t) { return 1.01f * from * std::pow(to / from, t / seconds); }, 'w'));
  s.lowpass(1800).shape([=](float t) { return std::min(1.0f, t * 20) * (1 - 0.3f * t / seconds); });
  return s.fadeOut(0.1f).normalise(0.8f);
}

Signal alarm(float seconds) {
  Signal s(seconds);
  for (float t = 0; t + 0.15f <= seconds; t += 0.3f) {
    const bool high = std::fmod(t, 0.6f) < 0.3f;
    Signal beep = tone(0.15f, [high](float) { return high ? 880.0f : 660.0f; }, 'q');
    beep.lowpass(3000).shape(envelope(0.005f, 0.12f, 0.02f));
    s.mix(beep, t, 0.5f);
  }
  return s.normalise(0.75f);
}

Signal metalClank(uint32_t seed) {
  Signal s = clang(1.2f, 180, seed, 4);
  s.mix(clang(0.8f, 430, seed + 1, 7), 0.02f, 0.6f);
  for (int k = 0; k < 6; ++k) s.mix(clang(0.2f, 900 + 140 * k, seed + 2 + k, 20), 0.12f + 0.07f * k, 0.25f);
  s.mix(noise(0.1f, seed + 9).bandpass(1200, 1).shape(decay(40)), 0, 0.7f);
  return s.normalise();
}

Signal charge(float seconds) {
  Signal s = tone(seconds, [=](float t) { return 180 * std::pow(12.0f, t / seconds); });
  s.shape([=](float t) { return (0.3f + 0.7f * t / seconds) * (0.75f + 0.25f * std::sin(6.28f * (4 + 20 * t / seconds) * t)); });
  s.mix(noise(seconds, 77).highpass(3000).shape([=](float t) { return 0.15f * t / seconds; }));
  return s.fadeOut(0.05f).normalise(0.8f);
}

Signal fallWhistle() {
  Signal s = tone(2.2f, [](float t) { return 1300 * std::pow(0.25f, t / 2.2f); });
  s.shape(envelope(0.05f, 1.6f, 0.55f)).gain(0.5f);
  s.mix(noise(2.2f, 81).bandpass(700, 0.7f).shape(envelope(0.3f, 1.2f, 0.7f)), 0, 0.9f);
  return s.normalise(0.85f);
}

Signal hum(float seconds) {
  // Whole cycles of every partial, so the loop meets itself.
  Signal s = tone(seconds, [](float) { return 110.0f; }, 'w');
  s.mix(tone(seconds, [](float) { return 220.0f; }, 'w'), 0, 0.5f);
  s.mix(tone(seconds, [](float) { return 330.0f; }), 0, 0.3f);
  s.lowpass(1500);
  return s.normalise(0.6f);
}

Signal sizzle(float seconds, uint32_t seed) {
  Signal s = noise(seconds, seed).bandpass(4000, 0.7f);
  Signal crackle(seconds);
  for (int k = 0; k < 40; ++k) crackle.mix(noise(0.01f, seed + k).shape(decay(300)), (float)((seed * 13 + k * 37) % 100) / 100 * seconds);
  s.mix(crackle, 0, 2);
  return s.shape(envelope(0.1f, seconds - 0.6f, 0.5f)).normalise(0.7f);
}

Signal blip(float from, float to, float seconds) {
  Signal s = tone(seconds, [=](float t) { return from + (to - from) * t / seconds; }, 't');
  return s.shape(envelope(0.005f, seconds * 0.5f, seconds * 0.5f)).normalise(0.6f);
}

Signal whoosh(float seconds, float from, float to, uint32_t seed) {
  Signal s = noise(seconds, seed);
  Signal out(seconds);
  const int pieces = 8;
  for (int k = 0; k < pieces; ++k) {
    Signal part(seconds / pieces);
    std::copy(s.samples.begin() + (long)(k * part.samples.size()), s.samples.begin() + (long)((k + 1) * part.samples.size()), part.samples.begin());
    part.bandpass(from + (to - from) * k / pieces, 1.5f);
    out.mix(part, k * seconds / pieces);
  }
  return out.shape(envelope(seconds * 0.3f, seconds * 0.2f, seconds * 0.5f)).normalise(0.7f);
}

// ------------------------------------------------------------ the bank
// The bank format's version: media options (2d, near, far) came with 2.
constexpr int kBankVersion = 2;

struct Media {
  std::string name;
  Signal signal;
  std::string options;  // after the file name on the media line
};

}  // namespace

std::vector<AssetFile> gameSounds(std::string& error) {
  std::vector<Media> media;
  auto voice = [&](const std::string& name, const std::string& words, float menace, int pitch = 22, int speed = 128) {
    if (!error.empty()) return;
    Signal speech = speak(words, pitch, speed, error);
    if (!error.empty()) return;
    media.push_back({name, robotVoice(speech, menace), "near=3000 far=20000"});
  };

  media.push_back({"a2_music", music(), "2d"});
  // The robot's taunts when it attacks (phases 1 and 2, then phase 3).
  voice("crush", "Crush.", 0.2f);
  voice("dontmove1", "Do not move.", 0.2f);
  voice("dontmove2", "Hold still, miner.", 0.2f);
  voice("robot_crush", "Crush. Crush. Crush.", 0.8f, 14);
  voice("robot_donot_move", "Do. Not. Move.", 0.8f, 14, 110);
  voice("robot_dontmove_mineral", "Do not move, mineral.", 0.8f, 14);
  // Its announcements and remarks.
  voice("phase1", "Intruder in the quarry. Beginning phase one.", 0.1f);
  voice("phase2", "Phase two. Removing the ground.", 0.4f);
  voice("phase3", "Phase three. Laser online.", 0.7f, 16);
  voice("robot_f_evalcomp", "Evaluation complete.", 0.1f);
  voice("robot_f_resistant", "Subject is resistant.", 0.2f);
  voice("robot_f_restest", "Resistance test.", 0.2f);
  voice("platform1", "Platform released.", 0.4f);
  voice("platform2", "Ground removal.", 0.4f);
  voice("platform3", "Nowhere to stand.", 0.4f);
  voice("robot_decimate", "Decimate.", 0.9f, 10, 100);
  if (!error.empty()) return {};
  {
    // Its core melts: a warning in a failing voice over the sizzle.
    Signal speech = speak("Warning. Core melting.", 18, 110, error);
    if (!error.empty()) return {};
    Signal melted = sizzle(2.6f, 90);
    melted.mix(robotVoice(speech, 1.0f), 0.2f, 1.2f);
    media.push_back({"robot_melted", melted.normalise(0.9f), "near=3000 far=20000"});
  }
  media.push_back({"onepound", boom(1.6f, 140, 32, 10), "near=1500 far=12000"});
  {
    Signal big = boom(1.4f, 120, 40, 20);
    big.mix(metalClank(21), 0, 0.8f);
    media.push_back({"bighit", big.normalise(), "near=1500 far=12000"});
  }
  media.push_back({"powerdown", sweep(1.5f, 600, 55), "near=1500 far=12000"});
  media.push_back({"powerup", sweep(1.5f, 55, 800), "near=1500 far=12000"});
  media.push_back({"rapid", alarm(3.6f), "near=1500 far=12000"});
  media.push_back({"platform_clank", metalClank(30), "near=1500 far=12000"});
  media.push_back({"laser_charge", charge(2.0f), "near=1500 far=12000"});
  media.push_back({"player_falls", fallWhistle(), "2d"});
  // Ours: mines, the player, the laser's beam.
  {
    Signal launch = boom(0.5f, 220, 80, 40);
    launch.mix(whoosh(0.6f, 400, 2000, 41), 0.05f, 0.7f);
    media.push_back({"mine_launch", launch.normalise(), ""});
  }
  media.push_back({"mine_land", clang(0.5f, 520, 45, 10).normalise(0.7f), ""});
  {
    Signal bang = boom(1.8f, 160, 30, 50);
    bang.mix(noise(1.8f, 51).lowpass(1200).shape(decay(2.5f)), 0, 0.6f);
    media.push_back({"mine_explode", bang.normalise(), "near=800 far=8000"});
  }
  {
    Signal hit = boom(0.35f, 200, 60, 60);
    hit.mix(clang(0.3f, 700, 61, 14), 0, 0.4f);
    media.push_back({"player_hit", hit.normalise(0.8f), "2d"});
  }
  media.push_back({"player_pickup", blip(400, 900, 0.18f), "2d"});
  media.push_back({"player_throw", whoosh(0.45f, 300, 1500, 70), "2d"});
  media.push_back({"laser_hum", hum(1.0f), "near=400 far=6000"});

  // Events: one a media, named after it, and the loops' starts and stops.
  const std::map<std::string, std::string> loops = {{"a2_music_play", "a2_music"}, {"laser_hum_play", "laser_hum"}};
  const std::map<std::string, std::string> stops = {{"a2_music_stop", "a2_music"}, {"laser_hum_stop", "laser_hum"}};

  std::vector<AssetFile> out;
  std::string bank =
      "OSTBANK " + std::to_string(kBankVersion) + "\n"
      "# The game's bank, made by tools/content (contentgen): do not edit it by\n"
      "# hand. Load it after Init.bnk. The fight posts its events on the robot's\n"
      "# sound object; the voices and the blows carry across the arena.\n";
  int serial = 1;
  for (const Media& m : media) {
    const float quality = m.name == "a2_music" ? 0.1f : 0.0f;
    out.push_back({"sound/" + m.name + ".ogg", oggVorbis(m.signal, quality, serial++)});
    const bool options = kBankVersion >= 2 && !m.options.empty();
    bank += "media " + m.name + " " + m.name + ".ogg" + (options ? " " + m.options : "") + "\n";
  }
  for (const Media& m : media)
    if (m.name != "a2_music" && m.name != "laser_hum") bank += "event " + m.name + " play:" + m.name + "\n";
  for (const auto& [event, name] : loops) bank += "event " + event + " loop:" + name + "\n";
  for (const auto& [event, name] : stops) bank += "event " + event + " stop:" + name + "\n";
  out.push_back({"sound/Quarrymoor.bnk", std::vector<uint8_t>(bank.begin(), bank.end())});
  return out;
}

}  // namespace content
