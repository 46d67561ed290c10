/*
 * Builds, processes and encodes mono float signals at kRate samples a second. Every Signal method
 * edits the samples in place and returns *this, so effects chain, as in
 * v.highpass(90).lowpass(6000). The generators tone, noise and clang make new signals; noise and
 * clang's detuning draw from Random, so a given seed always gives the same samples. speak runs
 * espeak-ng through a shell pipe, reads its WAV stream and resamples it to kRate when needed,
 * robotVoice reshapes that speech, and oggVorbis turns any signal into Ogg Vorbis bytes.
 */
#include "tools/content/Audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace content {

namespace {

constexpr float kTau = 6.28318531f;

// Uses only the fractional part of phase, so any phase value works. 'q' is +1 then -1, 'w' rises
// from -1 to 1, and 't' passes -1, 0, 1, 0 at phases 0, 0.25, 0.5 and 0.75. Any other kind gives a
// sine.
float wave(char kind, float phase) {
  const float p = phase - std::floor(phase);
  switch (kind) {
    case 'q': return p < 0.5f ? 1.0f : -1.0f;
    case 'w': return 2 * p - 1;
    case 't': return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
    default: return std::sin(kTau * p);
  }
}

// The generators' one random source: a 32-bit xorshift from a seed.
struct Random {
  explicit Random(uint32_t seed) : state(seed * 2654435761u + 1) {}
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The low 24 bits divided by 2^23, minus one, give a value in [-1, 1).
    return (float)(state & 0xFFFFFF) / (float)0x800000 - 1.0f;
  }
  uint32_t state;
};

}  // namespace

Signal& Signal::mix(const Signal& other, float at, float g) {
  // at is turned into a sample index by rounding, so 0.5 seconds becomes sample 11025.
  const size_t start = (size_t)std::lround(at * kRate);
  if (samples.size() < start + other.samples.size()) samples.resize(start + other.samples.size(), 0.0f);
  for (size_t i = 0; i < other.samples.size(); ++i) samples[start + i] += other.samples[i] * g;
  return *this;
}

Signal& Signal::gain(float g) {
  for (float& s : samples) s *= g;
  return *this;
}

Signal& Signal::normalise(float peak) {
  float top = 0;
  for (float s : samples) top = std::max(top, std::fabs(s));
  // A silent signal has no peak and is left unchanged instead of being divided by zero.
  return top > 0 ? gain(peak / top) : *this;
}

Signal& Signal::fadeIn(float seconds) {
  const size_t n = std::min(samples.size(), (size_t)(seconds * kRate));
  // Sample i is scaled by i / n, so the first sample becomes 0 and the ramp ends just under 1. n
  // is capped at the length, and zero seconds changes nothing.
  for (size_t i = 0; i < n; ++i) samples[i] *= (float)i / (float)n;
  return *this;
}

Signal& Signal::fadeOut(float seconds) {
  const size_t n = std::min(samples.size(), (size_t)(seconds * kRate));
  // Mirrors fadeIn from the end, so the last sample becomes 0.
  for (size_t i = 0; i < n; ++i) samples[samples.size() - 1 - i] *= (float)i / (float)n;
  return *this;
}

Signal& Signal::shape(const std::function<float(float)>& envelope) {
  for (size_t i = 0; i < samples.size(); ++i) samples[i] *= envelope((float)i / kRate);
  return *this;
}

Signal& Signal::lowpass(float hz) {
  // One-pole smoothing: each output moves the fraction a of the way from the previous output
  // towards the input, and a higher cut-off gives a larger a. The chained assignment stores the
  // new y into the sample.
  const float a = 1 - std::exp(-kTau * hz / kRate);
  float y = 0;
  for (float& s : samples) s = y += a * (s - y);
  return *this;
}

Signal& Signal::highpass(float hz) {
  const float a = 1 - std::exp(-kTau * hz / kRate);
  float y = 0;
  for (float& s : samples) {
    y += a * (s - y);
    // Subtracting the low-passed value leaves only what the low pass removed.
    s -= y;
  }
  return *this;
}

Signal& Signal::bandpass(float hz, float q) {
  const float w = kTau * hz / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
  // A biquad band-pass with no x1 term, whose gain at hz is 1; its history starts at zero.
  const float b0 = alpha, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (float& s : samples) {
    const float y = (b0 * s + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1, x1 = s, y2 = y1, y1 = y;
    s = y;
  }
  return *this;
}

Signal& Signal::drive(float amount) {
  // Dividing by tanh(amount) keeps a full-scale input at full scale while quieter samples are
  // pushed up towards it.
  for (float& s : samples) s = std::tanh(s * amount) / std::tanh(amount);
  return *this;
}

Signal& Signal::echo(float delay, float feedback, float wet) {
  const size_t d = (size_t)(delay * kRate);
  if (d == 0) return *this;
  // The delay line is a copy, so feedback works on it while the dry samples stay intact for the
  // mix. Because line[i - d] has already been fed back, each repeat is fed back again and shrinks
  // by the feedback factor each time.
  std::vector<float> line(samples);
  for (size_t i = d; i < line.size(); ++i) line[i] += line[i - d] * feedback;
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = samples[i] * (1 - wet) + line[i] * wet;
  return *this;
}

Signal tone(float seconds, const std::function<float(float)>& hz, char kind) {
  Signal out(seconds);
  double phase = 0;
  for (size_t i = 0; i < out.samples.size(); ++i) {
    out.samples[i] = wave(kind, (float)phase);
    // The frequency is read at each sample's time, and the phase is accumulated in double and
    // wrapped to keep long sweeps precise.
    phase += hz((float)i / kRate) / kRate;
    phase -= std::floor(phase);
  }
  return out;
}

Signal noise(float seconds, uint32_t seed) {
  Signal out(seconds);
  Random r(seed);
  for (float& s : out.samples) s = r.next();
  return out;
}

Signal clang(float seconds, float base, uint32_t seed, float rate) {
  // Partials of a free plate, roughly: not whole multiples of the base.
  const float ratios[6] = {1.0f, 2.76f, 5.40f, 8.93f, 13.34f, 3.9f};
  Random r(seed);
  Signal out(seconds);
  for (int p = 0; p < 6; ++p) {
    // Each partial is detuned by up to one percent either way, using the seeded Random.
    const float hz = base * ratios[p] * (1 + 0.01f * r.next());
    // Higher partials are quieter and die faster: partial 0 has level 1 and the given rate, while
    // partial 5 has level 1 / 4.5 and 3.5 times the rate.
    const float level = 1.0f / (1 + p * 0.7f), fall = rate * (1 + p * 0.5f);
    Signal partial = tone(seconds, [hz](float) { return hz; });
    partial.shape(decay(fall));
    out.mix(partial, 0, level);
  }
  return out;
}

std::function<float(float)> decay(float rate) {
  return [rate](float t) { return std::exp(-rate * t); };
}

std::function<float(float)> envelope(float attack, float hold, float release) {
  return [=](float t) {
    // Rises linearly through the attack, holds at 1, then falls linearly to 0 over the release and
    // stays at 0.
    if (t < attack) return t / attack;
    if (t < attack + hold) return 1.0f;
    return std::max(0.0f, 1 - (t - attack - hold) / release);
  };
}

Signal speak(const std::string& text, int pitch, int speed, std::string& error) {
  // The words are the generators' own (no quote in them); the shell still
  // gets them quoted.
  std::string quoted = "'";
  // Each quote is closed, escaped and reopened as '\'' so the shell passes the whole text as one
  // word.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const std::string command = "espeak-ng --stdout -v en-us -p " + std::to_string(pitch) + " -s " + std::to_string(speed) +
                              " " + quoted + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    error = "espeak-ng could not be started";
    return Signal();
  }
  std::vector<uint8_t> wav;
  uint8_t buffer[4096];
  // Reads all of espeak-ng's output before pclose, which returns the command's exit status.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) wav.insert(wav.end(), buffer, buffer + n);
  const int status = pclose(pipe);
  // A RIFF file whose "data" chunk runs to the end of the stream (espeak-ng
  // writes to a pipe, so its sizes are placeholders), 16-bit mono.
  size_t at = 12;
  int rate = 0;
  while (at + 8 <= wav.size()) {
    uint32_t size;
    std::memcpy(&size, &wav[at + 4], 4);
    if (std::memcmp(&wav[at], "fmt ", 4) == 0 && at + 16 <= wav.size()) std::memcpy(&rate, &wav[at + 12], 4);
    if (std::memcmp(&wav[at], "data", 4) == 0) {
      at += 8;
      break;
    }
    at += 8 + size;
  }
  // A failed run, a stream too short for a header, no sample rate found, or no audio after "data"
  // all give an empty signal with error set.
  if (status != 0 || wav.size() < 44 || rate <= 0 || at >= wav.size()) {
    error = "espeak-ng (Debian's espeak-ng package) gave no speech for \"" + text + "\"";
    return Signal();
  }
  Signal speech;
  for (size_t i = at; i + 1 < wav.size(); i += 2) {
    int16_t v;
    std::memcpy(&v, &wav[i], 2);
    // Each 16-bit sample divided by 32768 falls in [-1, 1).
    speech.samples.push_back(v / 32768.0f);
  }
  if (rate != kRate) {
    // Resampled linearly: espeak-ng speaks at 22050 a second, so this only
    // guards against another build.
    Signal resampled((float)speech.samples.size() / rate);
    for (size_t i = 0; i < resampled.samples.size(); ++i) {
      // Output sample i reads the source at position i * rate / kRate, interpolating between its
      // two neighbours and clamping at the last sample.
      const float src = (float)i * rate / kRate;
      const size_t k = (size_t)src;
      const float f = src - k;
      const float a = speech.samples[std::min(k, speech.samples.size() - 1)];
      const float b = speech.samples[std::min(k + 1, speech.samples.size() - 1)];
      resampled.samples[i] = a + (b - a) * f;
    }
    speech = resampled;
  }
  return speech;
}

Signal robotVoice(const Signal& speech, float menace) {
  Signal v = speech;
  // Partly ring-modulated, so the words stay clear under the buzz.
  const float ring = 48 + 20 * menace;
  for (size_t i = 0; i < v.samples.size(); ++i)
    v.samples[i] *= 0.55f + 0.45f * std::sin(kTau * ring * (float)i / kRate);
  // A short comb gives the metal cabinet.
  const size_t d = (size_t)(0.0045f * kRate);
  for (size_t i = d; i < v.samples.size(); ++i) v.samples[i] += v.samples[i - d] * (0.45f + 0.2f * menace);
  v.drive(1.5f + 3 * menace);
  if (menace > 0) {
    // Rounding to fewer levels adds the rasp, from 48 levels per unit at low menace down to 16 at
    // full menace.
    const float steps = 48 - 32 * menace;
    for (float& s : v.samples) s = std::round(s * steps) / steps;
  }
  v.highpass(90).lowpass(6000);
  // A tail of reverb from the quarry walls.
  Signal tail(v.seconds() + 0.6f);
  tail.mix(v);
  tail.echo(0.11f, 0.35f, 0.3f);
  return tail.normalise(0.92f);
}

std::vector<uint8_t> oggVorbis(const Signal& signal, float quality, int serial) {
  vorbis_info info;
  vorbis_info_init(&info);
  // Sets up one channel at kRate with variable bitrate at the given quality.
  vorbis_encode_init_vbr(&info, 1, kRate, quality);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  std::vector<uint8_t> out;
  auto append = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  // The three header packets are flushed into pages of their own before any audio, as Ogg Vorbis
  // streams require.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) append(page);

  size_t done = 0;
  bool ended = false;
  while (!ended) {
    // Each pass feeds at most 1024 samples, clipped to -1..1. Once all samples are in, writing 0
    // samples tells the encoder the stream has ended; for an empty signal this happens on the
    // first pass.
    const size_t n = std::min<size_t>(1024, signal.samples.size() - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, (int)n);
      for (size_t i = 0; i < n; ++i) buffer[0][i] = std::clamp(signal.samples[done + i], -1.0f, 1.0f);
      vorbis_analysis_wrote(&dsp, (int)n);
      done += n;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) {
          append(page);
          // The page marked end-of-stream is the last one the encoder produces.
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    // If the end-of-stream packet is still held in a part-filled page, this flush writes it out
    // and ends the loop.
    if (n == 0 && !ended) {
      while (ogg_stream_flush(&stream, &page)) append(page);
      ended = true;
    }
  }
  // The encoder's state is released in the reverse order of its set-up.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace content
