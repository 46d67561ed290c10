// Timed vibration envelopes; see Vibration.h.
#include "input/Vibration.h"

#include <cmath>
#include <vector>

namespace Thornwick {

float envelopeAt(const VibrationEntry& e, float now) {
  if (now < e.attackEnd) return e.attackTime == 0 ? 1.0f : (now - e.start) / e.attackTime;
  if (e.releaseStart < now) return e.releaseTime == 0 ? 1.0f : (e.end - now) / e.releaseTime;
  return 1.0f;
}

float lowFrequencyWeight(float d) {
  if (d < 450) return 1.0f;
  if (d > 1500) return 0.0f;
  return 1.0f - (d - 450) / 1050;
}

float highFrequencyWeight(float d) {
  if (d < 550) return 1.0f;
  if (d > 2600) return 0.0f;
  return 1.0f - (d - 550) / 2050;
}

namespace {

std::uint16_t motorSpeed(float level) {
  // Converting a value past 65535 (or a NaN) to 16 bits is undefined, and
  // a strength above 1 would otherwise get there.
  if (!(level > 0)) return 0;
  if (level >= 1) return 65535;
  return static_cast<std::uint16_t>(level * 65535);
}

}  // namespace

pad::Vibration motorSpeeds(const MotorLevels& levels) {
  return {motorSpeed(levels.lf), motorSpeed(levels.hf)};
}

void VibrationQueue::add(float now, const Vec3& source, float strength, float duration,
                         float delay, float attackFraction, float releaseFraction) {
  if (paused) return;
  VibrationEntry e;
  e.start = now + delay;
  e.end = e.start + duration;
  e.attackTime = duration * attackFraction;
  e.releaseTime = duration * releaseFraction;
  e.attackEnd = e.start + e.attackTime;
  e.releaseStart = e.end - e.releaseTime;
  e.source = source;
  e.strength = strength;
  entries.insert(e);
}

void VibrationQueue::reset() {
  entries.clear();
  paused = false;
  changed = true;
}

void VibrationQueue::pause(float now) {
  pauseTime = now;
  paused = true;
}

void VibrationQueue::unpause(float now) {
  // Without a pause there is no paused time to make up. Taking the pause
  // time of 0 instead would push every queued envelope back by the whole
  // time since start-up, to go off long after anyone asked for it.
  if (!paused) return;
  const float shift = now - pauseTime;
  pauseTime = 0;
  // The same shift for all keeps their order; rebuilding in that order keeps
  // the order of equal starts too.
  std::vector<VibrationEntry> moved(entries.begin(), entries.end());
  entries.clear();
  for (VibrationEntry& e : moved) {
    e.start += shift;
    e.end += shift;
    e.attackEnd += shift;
    e.releaseStart += shift;
    entries.insert(entries.end(), e);
  }
  paused = false;
}

bool VibrationQueue::update(float now, const Vec3& player, MotorLevels& levels) {
  levels = MotorLevels{};
  for (auto it = entries.begin(); it != entries.end();) {
    const VibrationEntry& e = *it;
    if (now <= e.start) break;  // neither this nor any later one has begun
    if (now > e.end) {
      it = entries.erase(it);
      changed = true;
      continue;
    }
    float wLow = 1, wHigh = 1;
    if (!(e.source == Vec3{})) {
      const float dx = player.x - e.source.x;
      const float dz = player.z - e.source.z;
      const float d = std::sqrt(dx * dx + e.source.y * e.source.y + dz * dz);
      wLow = lowFrequencyWeight(d);
      wHigh = highFrequencyWeight(d);
    }
    const float env = envelopeAt(e, now);
    levels.lf += (1 - levels.lf) * env * wLow * e.strength;
    levels.hf += (1 - levels.hf) * env * wHigh * e.strength;
    changed = true;
    ++it;
  }
  const bool due = changed;
  changed = false;
  return due;
}

}  // namespace Thornwick
