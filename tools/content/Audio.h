#pragma once
// Sound for the content generators: mono signals made of oscillators, noise,
// envelopes and filters, speech from Debian's espeak-ng turned into the
// robot's voice, and Ogg Vorbis encoding with a fixed stream serial, so the
// same signal always gives the same file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace content {

constexpr int kRate = 22050;

struct Signal {
  std::vector<float> samples;  // mono, kRate a second

  explicit Signal(float seconds = 0) : samples((size_t)(seconds * kRate), 0.0f) {}
  float seconds() const { return (float)samples.size() / kRate; }

  // Adds `other` from `at` seconds on, times `gain`, growing as needed.
  Signal& mix(const Signal& other, float at = 0, float gain = 1);
  Signal& gain(float g);
  // Peak to `peak`.
  Signal& normalise(float peak = 0.9f);
  Signal& fadeIn(float seconds);
  Signal& fadeOut(float seconds);
  // Multiplies by `envelope(t)` (t in seconds).
  Signal& shape(const std::function<float(float)>& envelope);
  Signal& lowpass(float hz);
  Signal& highpass(float hz);
  // A resonant band around `hz` whose width is hz / q.
  Signal& bandpass(float hz, float q);
  Signal& drive(float amount);  // soft clipping
  Signal& echo(float delay, float feedback, float wet);
};

// Oscillators whose frequency follows `hz(t)`.
Signal tone(float seconds, const std::function<float(float)>& hz, char wave = 's');  // s sine, q square, w saw, t triangle
Signal noise(float seconds, uint32_t seed);
// A struck metal body: decaying inharmonic partials.
Signal clang(float seconds, float base, uint32_t seed, float decay = 6);
// Exponential decay envelope from 1.
std::function<float(float)> decay(float rate);
// Attack, hold and release in seconds.
std::function<float(float)> envelope(float attack, float hold, float release);

// espeak-ng's English speech of `text` (pitch 0 to 99, words a minute).
// Empty, with `error` set, when espeak-ng cannot be run.
Signal speak(const std::string& text, int pitch, int speed, std::string& error);
// The robot's voice: ring-modulated, with a metallic ring and a rasp;
// `menace` from 0 (plain) to 1 (harsh, for the last phase).
Signal robotVoice(const Signal& speech, float menace);

// Ogg Vorbis of the signal (clipped to -1..1) at `quality` (-0.1 to 1).
std::vector<uint8_t> oggVorbis(const Signal& signal, float quality, int serial);

}  // namespace content
