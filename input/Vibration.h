#pragma once
// Timed vibration envelopes: the queue that drives the pad's two motors.
//
// An envelope starts `delay` seconds after it is added, rises linearly over
// its attack, holds, and falls linearly over its release to its end; times
// are seconds of the core's timer, as f32. One placed in the world (a source
// other than (0, 0, 0)) weakens with the distance from its source to the
// player's spot at height 0: the low-frequency motor over 450 to 1500 units,
// the high-frequency one over 550 to 2600.
//
// The queue is kept in start order (equal starts in the order added), so a
// walk can stop at the first envelope that has not begun. Every active
// envelope closes its share of the remaining gap to 1:
//   level = level + (1 - level) * envelope * weight * strength,
// which keeps both levels within 0 to 1 for strengths within 0 to 1.
//
// The levels are due to the motors in every update with an active envelope
// and once more in the update in which the last one ended or the queue was
// reset, then not until the queue changes.
#include <cstdint>
#include <set>

#include "core/math/Vector.h"
#include "platform/pad/XInput.h"

namespace Thornwick {

struct VibrationEntry {
  float start = 0, end = 0;
  float attackEnd = 0, releaseStart = 0;
  float attackTime = 0, releaseTime = 0;
  Vec3 source;  // (0, 0, 0): not placed in the world
  float unused[3] = {0, 0, 0};
  float strength = 0;
};

struct MotorLevels {
  float lf = 0;  // low frequency: the left motor
  float hf = 0;  // high frequency: the right motor
};

// The envelope's value (0 to 1) at `now`, for an entry that has begun and not
// ended.
float envelopeAt(const VibrationEntry& entry, float now);
// The distance weights, 1 near, 0 far, linear between.
float lowFrequencyWeight(float distance);
float highFrequencyWeight(float distance);
// The motor speeds for the levels: each level x 65535, truncated. A level
// outside 0 to 1 (a strength out of range) is taken as the nearer end.
pad::Vibration motorSpeeds(const MotorLevels& levels);

class VibrationQueue {
 public:
  // Queued unless paused; now is the timer's seconds.
  void add(float now, const Vec3& source, float strength, float duration, float delay,
           float attackFraction, float releaseFraction);
  // Empties the queue and lifts a pause; the motors are stopped at the next
  // update.
  void reset();
  // Refuses new envelopes from now on; those queued go on by the clock.
  void pause(float now);
  // Pushes every queued envelope later by the time since the pause and
  // takes envelopes again.
  void unpause(float now);
  // Ends a pause without moving anything (the system's start-up).
  void clearPause() { paused = false; }

  // Drops what has ended and sums what is active at `now`, seen from
  // `player`. True when the levels are due to the motors.
  bool update(float now, const Vec3& player, MotorLevels& levels);

  bool isPaused() const { return paused; }
  std::size_t size() const { return entries.size(); }

 private:
  struct ByStart {
    bool operator()(const VibrationEntry& a, const VibrationEntry& b) const {
      return a.start < b.start;
    }
  };
  // A multiset inserts an equal key after those already there, which keeps
  // equal starts in the order they were added.
  std::multiset<VibrationEntry, ByStart> entries;
  bool changed = false;
  bool paused = false;
  float pauseTime = 0;
};

}  // namespace Thornwick
