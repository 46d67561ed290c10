#pragma once
// The small steps every part of the fight is written in: an animation, a
// sound or a rumble on the robot, a camera switch, a Data value of the robot
// or the player. Each looks its object up at the moment it acts and does
// nothing when the object (or its Data) is missing.
#include <cstdint>
#include <string>

#include "core/math/Vector.h"
#include "game/FightWorld.h"
#include "objects/DataComponent.h"
#include "objects/Object.h"

namespace Thornwick::fight {

inline Data* dataOf(Object* object) { return object ? object->getComponent<Data>() : nullptr; }

// The robot's s32 under key (0 when the robot, its Data or the key is absent).
inline int32_t robotS32(const std::string& key) {
  Data* data = dataOf(fightWorld().robot());
  return data ? data->gets32(key) : 0;
}
// The object whose id the robot keeps under key, or null.
inline Object* robotLinked(const std::string& key) { return fightWorld().findObject(robotS32(key)); }

inline void objectNow(Object* object, const std::string& clip) {
  if (object) fightWorld().changeAnimNow(*object, clip);
}
inline void objectThen(Object* object, const std::string& clip) {
  if (object) fightWorld().changeAnim(*object, clip);
}
inline void robotNow(const std::string& clip) { objectNow(fightWorld().robot(), clip); }
inline void robotThen(const std::string& clip) { objectThen(fightWorld().robot(), clip); }

// The player's animation "character" + suffix (the bare suffix without one).
inline std::string playerClip(Object& player, const std::string& suffix) {
  Data* data = dataOf(&player);
  return (data ? data->gettext("character") : std::string()) + suffix;
}
inline void playerNow(const std::string& suffix) {
  if (Object* player = fightWorld().player()) fightWorld().changeAnimNow(*player, playerClip(*player, suffix));
}
inline void playerThen(const std::string& suffix) {
  if (Object* player = fightWorld().player()) fightWorld().changeAnim(*player, playerClip(*player, suffix));
}

inline void robotSound(const std::string& event) {
  if (Object* robot = fightWorld().robot()) fightWorld().postSound(event, robot->id);
}
inline void camera(const std::string& file) { fightWorld().switchCamera(file); }

inline void rumble(float strength, float duration, float delay, float attack, float release) {
  fightWorld().rumble(Vec3{}, strength, duration, delay, attack, release);
}
// n pulses, one every 0.6 s.
inline void rapidRumble(int n) {
  for (int k = 0; k < n; ++k) rumble(0.5f, 0.3f, 0.6f * static_cast<float>(k), 0.0f, 0.33f);
}
// The platform's drop: a hard knock, three aftershocks and a long tremor.
inline void fallRumble() {
  rumble(1.0f, 0.1f, 0.5f, 0.0f, 0.0f);
  rumble(0.6f, 0.1f, 1.5f, 0.0f, 0.3f);
  rumble(0.6f, 0.1f, 2.5f, 0.0f, 0.3f);
  rumble(0.6f, 0.1f, 3.5f, 0.0f, 0.3f);
  rumble(0.1f, 4.1f, 0.5f, 0.0f, 0.3f);
}

inline void setRobotBool(const std::string& key, bool value) {
  if (Data* data = dataOf(fightWorld().robot())) data->setbool(key, value);
}

// Divided by its length, so that no component leaves -1..1; zero stays zero.
inline Vec3 normalized(const Vec3& v) {
  const float l = length(v);
  return l == 0.0f ? Vec3{} : Vec3{v.x / l, v.y / l, v.z / l};
}
// The unit vector from `from` to `to` in the ground plane.
inline Vec3 horizontalToward(const Vec3& from, const Vec3& to) {
  return normalized(Vec3{to.x - from.x, 0.0f, to.z - from.z});
}

}  // namespace Thornwick::fight
