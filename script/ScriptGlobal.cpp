// The script global "g"; see ScriptGlobal.h.
#include "script/ScriptGlobal.h"

#include <cmath>

#include "core/Core.h"
#include "core/Random.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {

namespace {

// The object with that id among the running factory's live objects, or null
// (also before the factory starts); -1 is never an id there.
Object* liveObjectWithId(int32_t id) {
  if (!Factory::instance) return nullptr;
  auto it = Factory::instance->objects.find(id);
  return it == Factory::instance->objects.end() ? nullptr : it->second;
}

}  // namespace

ScriptGlobal::ScriptGlobal(HSQUIRRELVM v) : Singleton<ScriptGlobal>(this) {
  if (v) bindTo(v);
}

ScriptGlobal::~ScriptGlobal() = default;

void ScriptGlobal::bindTo(HSQUIRRELVM v) {
  bind::Class<ScriptGlobal, bind::NoConstructor>(v, "ScriptGlobal")
      .Func("ErrorIf", &ScriptGlobal::ErrorIf)
      .Func("getPlayer1", &ScriptGlobal::getPlayer1)
      .Func("setPlayer1", &ScriptGlobal::setPlayer1)
      .Func("clearPlayer1", &ScriptGlobal::clearPlayer1)
      .Func("getBoss", &ScriptGlobal::getBoss)
      .Func("setBoss", &ScriptGlobal::setBoss)
      .Func("clearBoss", &ScriptGlobal::clearBoss)
      .Func("getGlobal", &ScriptGlobal::getGlobal)
      .Func("setGlobal", &ScriptGlobal::setGlobal)
      .Func("clearGlobal", &ScriptGlobal::clearGlobal)
      .Func("isGamePaused", &ScriptGlobal::isGamePaused)
      .Func("acos", &ScriptGlobal::acos)
      .Func("cos", &ScriptGlobal::cos)
      .Func("sin", &ScriptGlobal::sin)
      .Func("pi", &ScriptGlobal::pi)
      .Func("randf", &ScriptGlobal::randf)
      .Func("randi", &ScriptGlobal::randi)
      .Func("randfr", &ScriptGlobal::randfr)
      .Func("randir", &ScriptGlobal::randir);
  bind::RootTable(v).SetInstance("g", this);
}

Object* ScriptGlobal::getPlayer1() const { return liveObjectWithId(player1Id); }
void ScriptGlobal::setPlayer1(Object* object) { player1Id = object->id; }
Object* ScriptGlobal::getBoss() const { return liveObjectWithId(bossId); }
void ScriptGlobal::setBoss(Object* object) { bossId = object->id; }
Object* ScriptGlobal::getGlobal() const { return liveObjectWithId(globalId); }
void ScriptGlobal::setGlobal(Object* object) { globalId = object->id; }

bool ScriptGlobal::isGamePaused() const { return Core::instance().gamePaused; }

float ScriptGlobal::acos(float x) const { return std::acos(x); }
float ScriptGlobal::cos(float radians) const { return std::cos(radians); }
float ScriptGlobal::sin(float radians) const { return std::sin(radians); }

float ScriptGlobal::randf() const { return static_cast<float>(nextRandom()); }

int32_t ScriptGlobal::randi() const { return nextRandom(); }

float ScriptGlobal::randfr(float a, float b) const {
  constexpr float kOneIn32768 = 0.000030517578f;  // 2^-15
  return a + static_cast<float>(nextRandom()) * kOneIn32768 * (b - a);
}

int32_t ScriptGlobal::randir(int32_t a, int32_t b) const {
  // The number is drawn in every case, so a call always takes one from the
  // sequence. Equal bounds, and the differences for which the divisor comes
  // out 0, answer a without dividing; the difference of two ints needs 64
  // bits (randir(-2^31, 2^31 - 1) is a fair question).
  const int64_t r = nextRandom();
  const int64_t span = static_cast<int64_t>(b) - a;
  if (span == 0) return a;
  const int64_t divisor = kRandMax / span + 1;
  if (divisor == 0) return a;
  return static_cast<int32_t>(a + r / divisor);
}

}  // namespace Thornwick
