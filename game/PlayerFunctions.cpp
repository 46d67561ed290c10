// The player character's per-frame functions; see PlayerFunctions.h.
#include "game/PlayerFunctions.h"

#include <algorithm>
#include <cmath>

#include "game/BossFight.h"
#include "game/FightSteps.h"
#include "graphics/ParticleSystem.h"

namespace Thornwick {

using namespace fight;

namespace {

// The billboard over the nearest mine, made by the first call and kept for
// as long as the graphics system that made it.
ParticleSystem* pickupBillboard = nullptr;

float safeAcos(float x) { return std::acos(std::clamp(x, -1.0f, 1.0f)); }

}  // namespace

void p1AnimManager(Object& object) {
  Data* data = object.getComponent<Data>();
  if (!data) return;
  std::string suffix;
  if (data->gets32("input_heldObject") != 0) {
    if (data->getbool("input_changed")) {
      static const char* const runs[4] = {"_runforward", "_runleft", "_runbackward", "_runright"};
      const int32_t mov = data->gets32("input_mov");
      suffix = mov >= 0 && mov < 4 ? runs[mov] : "";
    } else {
      suffix = "_catchstance";
    }
  } else {
    suffix = data->getbool("input_changed") ? "_sprint" : "_idle";
  }
  FightWorld& world = fightWorld();
  const std::string character = data->gettext("character");
  if (data->gets32("anim_priority") == 0 && suffix != data->gettext("anim_base")) {
    data->settext("anim_base", suffix);
    world.changeAnimNow(object, character + suffix);
  } else {
    // Queued again at every call, so the base animation comes back when a
    // scripted one ends.
    world.changeAnim(object, character + data->gettext("anim_base"));
  }
  world.yawTo(object, data->getf32("input_lookAngle"));
}

void a2P1Input(Object& object) {
  Data* data = object.getComponent<Data>();
  if (!data) return;
  Vec3 d = data->getvec3("input_dir");
  if (d.x == 0 && d.z == 0) {  // an upward wish alone is no input
    data->setbool("input_changed", false);
    return;
  }
  data->setbool("input_changed", true);
  d = normalized(d);
  const Vec3 p = object.position;
  // Without a robot the last direction to it stands.
  Vec3 b = data->getvec3("input_p1_boss");
  if (Object* robot = fightWorld().robot()) {
    b = normalized({robot->position.x - p.x, 0, robot->position.z - p.z});
    data->setvec3("input_p1_boss", b);
  }
  float c = data->getf32("input_lookAngle");
  const bool carrying = data->gets32("input_heldObject") != 0;
  float target;
  if (!carrying) {
    // The player turns to where it runs.
    target = safeAcos(-d.z);
    if (d.x > 0) target = kTwoPi - target;
    data->setvec3("input_modelFace", d);
  } else {
    // Carrying, it keeps facing the robot.
    target = safeAcos(-b.z);
    if (b.x >= 0) target = -target;
    data->setvec3("input_modelFace", b);
  }
  const float hi = std::max(c, target), lo = std::min(c, target);
  const float direct = hi - lo;
  const float around = kTwoPi + lo - hi;
  const float r = data->getf32("tweak_anim_rot");
  if (around > direct) {
    if (c >= target)
      c -= r * direct;
    else
      c += r * direct;
  } else {
    // The short way passes 0 / 2 pi.
    if (c >= target)
      c += r * around;
    else
      c -= r * around;
    if (c > kTwoPi)
      c -= kTwoPi;
    else if (c < 0)
      c += kTwoPi;
  }
  data->setf32("input_lookAngle", c);
  const float speed = data->getf32(carrying ? "p1_carry_speed" : "p1_sprint_speed");
  object.setPosition({p.x + speed * d.x, p.y, p.z + speed * d.z});
  data->setvec3("input_dir", Vec3{});
  data->setvec3("input_dirPrev", d);
}

void a2Boundary(Object& object) {
  Vec3 p = object.position;
  if (p.z >= 450)
    p.z = 450;
  else if (p.z < -505)
    p.z = -505;
  if (p.x >= 490)
    p.x = 490;
  else if (p.x < -490)
    p.x = -490;
  // A block near the robot the player may not enter: out by the nearer side.
  if (p.z < 40 && p.x > -95 && p.x < 80) p.x = p.x < -7.5f ? -95 : 80;
  object.setPosition(p);
}

void a2VertScroll(Object& object) {
  Vec3 p = object.position;
  p.y += 5;
  if (p.y > 7900) p.y = -8000;
  object.setPosition(p);
}

void a2PickupIndicator(Object& object) {
  FightWorld& world = fightWorld();
  if (pickupBillboard && !world.particlesAlive(pickupBillboard)) pickupBillboard = nullptr;
  if (!pickupBillboard) pickupBillboard = world.spawnBillboard("pickupbb.png", {0, 50, 0});
  if (!pickupBillboard) return;  // no graphics system
  Data* data = object.getComponent<Data>();
  if (data && data->gets32("input_heldObject") != 0) {
    pickupBillboard->stop();
    return;
  }
  // Measured from player 1, whoever called, to each mine's Body.
  bool found = false;
  Vec3 best;
  float bestDistance = 0;
  if (Object* player = world.player()) {
    for (int32_t id : bossFight().mineList) {
      Object* mine = world.findObject(id);
      Vec3 at;
      if (!mine || !world.bodyPosition(*mine, at)) continue;
      const Vec3 d = at - player->position;
      const float distance = dot(d, d);
      if (!found || distance < bestDistance) {
        found = true;
        best = at;
        bestDistance = distance;
      }
    }
  }
  if (!found) {
    pickupBillboard->stop();
    return;
  }
  pickupBillboard->setPosition({best.x, best.y + 50, best.z});
  pickupBillboard->start();
}

void resetPickupIndicator() { pickupBillboard = nullptr; }

}  // namespace Thornwick
