#pragma once
// ScriptGlobal: the script global "g". It keeps the three object ids scripts
// name as the first player, the boss and the level's global object (-1 while
// unset), and gives scripts the few maths and random functions they share.
//
// Only scripts set the ids; engine code reads them through getInstance() and
// finds the objects in the factory's table each time, so an object that has
// been destroyed reads as none once it has left the table. The one instance
// is made at core start-up and lives until the process ends.
//
// Every random function draws exactly one number from the engine's one
// 15-bit generator, shared with every other user in the process.
#include <cstdint>
#include <string>

#include "core/Singleton.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class Object;

class ScriptGlobal : public Singleton<ScriptGlobal> {
 public:
  // The ids unset. With a VM, binds the class "ScriptGlobal" there and
  // stores this instance in the root table as "g".
  explicit ScriptGlobal(HSQUIRRELVM v = nullptr);
  virtual ~ScriptGlobal();

  // Binds the class and "g" in v (the constructor does it for its VM).
  void bindTo(HSQUIRRELVM v);

  // Has no effect, as it never had.
  void ErrorIf(bool condition, const std::string& message) {}

  Object* getPlayer1() const;
  void setPlayer1(Object* object);
  void clearPlayer1() { player1Id = -1; }
  Object* getBoss() const;
  void setBoss(Object* object);
  void clearBoss() { bossId = -1; }
  Object* getGlobal() const;
  void setGlobal(Object* object);
  void clearGlobal() { globalId = -1; }

  bool isGamePaused() const;

  float acos(float x) const;
  float cos(float radians) const;
  float sin(float radians) const;
  float pi() const { return 3.1415927f; }

  // The generator's number as it is, 0 to 32767 (as a float: unscaled).
  float randf() const;
  int32_t randi() const;
  // a + r * 2^-15 * (b - a): from a up to a + (b - a) * 32767/32768.
  float randfr(float a, float b) const;
  // a + r / (32767 / (b - a) + 1) in truncating integer divisions; a when
  // that divisor is 0 or b equals a.
  int32_t randir(int32_t a, int32_t b) const;

  int32_t bossId = -1;
  int32_t player1Id = -1;
  int32_t globalId = -1;
};

}  // namespace Thornwick
