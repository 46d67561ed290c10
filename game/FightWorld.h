#pragma once
// FightWorld: everything the boss fight and the player functions do to the
// rest of the engine, in one interface. The fight's logic is plain code over
// this seam, the core's frame counter and pause flag, the engine's random
// generator and the objects' own methods; the engine's adapter
// (EngineWorld.cpp) reaches the factory, the models, the camera, the
// particles, the overlay, the menus, the sound, the pad and the router, and
// tests put a recording world in its place.
//
// Objects are named by id. Callers look an object up again after anything
// that can run a script (a hook, an immediate message), because a script may
// destroy objects or unload the level under them; an id whose object is
// gone finds nothing, and the step that would act on it is skipped.
#include <cstdint>
#include <string>

#include "core/math/Vector.h"

namespace Thornwick {

class IBehavior;
class Object;
class ParticleSystem;

class FightWorld {
 public:
  virtual ~FightWorld() = default;

  // The live object of that id, or null (0 is never a live id).
  virtual Object* findObject(int32_t id) = 0;
  // The objects the script global names as player 1 and as the boss.
  virtual Object* player() = 0;
  virtual Object* robot() = 0;
  // A live object made from the archetype with its start-up hooks run; its
  // id, or 0 when the archetype cannot be made.
  virtual int32_t createObject(const std::string& archetype) = 0;
  // The shared behaviour of that script name (loaded on first use), or null.
  virtual IBehavior* behavior(const std::string& name) = 0;
  // Lists the behaviour on the object and runs its "attach" hook.
  virtual void addBehavior(Object& object, const std::string& name) = 0;
  // The object's Body position, when it has a Body.
  virtual bool bodyPosition(Object& object, Vec3& position) = 0;

  // The object's model: whether it has one, animation switches ("ChangeAnimNOW"
  // at once, "ChangeAnim" after the current loop), the absolute yaw and the
  // forward direction the last yaw gave it. Without a model nothing happens.
  virtual bool hasModel(Object& object) = 0;
  virtual void changeAnimNow(Object& object, const std::string& clip) = 0;
  virtual void changeAnim(Object& object, const std::string& clip) = 0;
  virtual void yawTo(Object& object, float angle) = 0;
  virtual Vec3 modelForward(Object& object) = 0;

  // The scene: the camera script (a file under "./assets/script/"), dust,
  // finger sparks, the world position of the first bone of that name, and a
  // billboard the caller keeps (null when there is no graphics system).
  virtual void switchCamera(const std::string& file) = 0;
  virtual void dust(const Vec3& position) = 0;
  virtual void sparks(const Vec3& position, const Vec3& direction) = 0;
  virtual Vec3 boneWorldPos(const std::string& bone) = 0;
  virtual ParticleSystem* spawnBillboard(const std::string& file, const Vec3& position) = 0;
  // Whether a system spawned here is still owned by the running graphics
  // system (it goes with the graphics system that made it).
  virtual bool particlesAlive(const ParticleSystem* system) = 0;

  // One letterbox bar for the next 2D pass: the black sprite, x 0.5, full
  // width, centred at y with that height.
  virtual void drawLetterboxBar(float y, float height) = 0;
  // Every menu updates once more this frame.
  virtual void updateUserInterface() = 0;

  // A sound event on the object's sound-engine game object, flags 0.
  virtual void postSound(const std::string& event, int32_t objectId) = 0;
  // A pad rumble: strength, duration, delay, attack and release fractions;
  // a source other than (0, 0, 0) places it in the world.
  virtual void rumble(const Vec3& source, float strength, float duration, float delay, float attack,
                      float release) = 0;
  // Messages without arguments, flags 0: queued for everyone, queued for
  // everyone after a delay in seconds, and delivered at once to one object.
  virtual void broadcast(const std::string& message) = 0;
  virtual void broadcastDelayed(const std::string& message, float seconds) = 0;
  virtual void sendImmediateTo(const std::string& message, Object& target) = 0;
};

// The world the fight acts on: the engine's adapter unless a test set its own.
FightWorld& fightWorld();
// Null puts the engine's adapter back.
void setFightWorld(FightWorld* world);

}  // namespace Thornwick
