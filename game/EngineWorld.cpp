// The fight's world in the running engine: the factory's live objects and
// the ids of the script global "g", the models' animation controllers, the
// camera, the graphics system's particles and overlay, the menus, the sound
// system, the pad and the router. Each call finds its system at the moment
// it acts; a system that is not running makes the call do nothing.
#include <vector>

#include "core/Core.h"
#include "game/FightWorld.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/OverlayRenderer.h"
#include "graphics/ParticleManager.h"
#include "graphics/gfxModel.h"
#include "input/Input.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "script/ScriptGlobal.h"
#include "sound/Sound.h"
#include "ui/UserInterface.h"

namespace Thornwick {
namespace {

// The engine's FightWorld. No method keeps a system pointer between calls: each reads the
// singleton again. A system that is absent yields null, 0, false, the zero vector or no action.
class EngineWorld : public FightWorld {
 public:
  Object* findObject(int32_t id) override {
    return Factory::instance ? Factory::instance->getObjectByID(id) : nullptr;
  }
  Object* player() override {
    ScriptGlobal* global = ScriptGlobal::getInstance();
    return global ? findObject(global->player1Id) : nullptr;
  }
  Object* robot() override {
    ScriptGlobal* global = ScriptGlobal::getInstance();
    return global ? findObject(global->bossId) : nullptr;
  }
  // Returns 0 when there is no factory or the archetype cannot be made. The id is read before
  // initObject runs the start-up hooks, because a hook may run a script that destroys the new
  // object.
  int32_t createObject(const std::string& archetype) override {
    Factory* factory = Factory::instance;
    Object* object = factory ? factory->createFromArchetype(archetype) : nullptr;
    if (!object) return 0;
    const int32_t id = object->id;
    factory->initObject(*object);
    return id;
  }
  IBehavior* behavior(const std::string& name) override {
    return Factory::instance ? Factory::instance->getBehavior(name) : nullptr;
  }
  void addBehavior(Object& object, const std::string& name) override { object.addBehavior(name); }
  // On false, position is left as the caller passed it.
  bool bodyPosition(Object& object, Vec3& position) override {
    const Body* body = object.getComponent<Body>();
    if (!body) return false;
    position = body->current.position;
    return true;
  }

  bool hasModel(Object& object) override { return object.getComponent<gfxModel>() != nullptr; }
  void changeAnimNow(Object& object, const std::string& clip) override {
    if (gfxModel* model = object.getComponent<gfxModel>()) model->ChangeAnimNOW(clip);
  }
  void changeAnim(Object& object, const std::string& clip) override {
    if (gfxModel* model = object.getComponent<gfxModel>()) model->ChangeAnim(clip);
  }
  void yawTo(Object& object, float angle) override {
    if (gfxModel* model = object.getComponent<gfxModel>()) model->YawTo(angle);
  }
  Vec3 modelForward(Object& object) override {
    const gfxModel* model = object.getComponent<gfxModel>();
    return model ? model->getDirection() : Vec3{};
  }

  void switchCamera(const std::string& file) override {
    if (Graphics::instance && Graphics::instance->camera) Graphics::instance->camera->switchScript(file);
  }
  void dust(const Vec3& position) override {
    if (Graphics::instance) Graphics::instance->dust(position);
  }
  void sparks(const Vec3& position, const Vec3& direction) override { Graphics::spawnSparks(position, direction); }
  Vec3 boneWorldPos(const std::string& bone) override {
    return Graphics::instance ? Graphics::instance->getBoneWorldPos(bone) : Vec3{};
  }

  ParticleSystem* spawnBillboard(const std::string& file, const Vec3& position) override {
    return Graphics::spawnBillboard(file, position);
  }
  // A system counts as alive while the manager holds it in its active list or its finished list.
  // The pointer is only compared with the held ones, never dereferenced, so one the manager has
  // dropped just gives false.
  bool particlesAlive(const ParticleSystem* system) override {
    ParticleManager* particles = Graphics::instance ? Graphics::instance->particleManager : nullptr;
    if (!particles) return false;
    for (const auto* list : {&particles->active, &particles->finished})
      for (const auto& held : *list)
        if (held.get() == system) return true;
    return false;
  }

  void drawLetterboxBar(float y, float height) override {
    Graphics* graphics = Graphics::instance;
    // Nothing is drawn unless the graphics system has both an overlay and a resource cache.
    if (!graphics || !graphics->overlay || !graphics->resourceCache) return;
    // The sprite's texture is loaded once per graphics system.
    if (letterboxFor != graphics) {
      letterboxFor = graphics;
      black = graphics->resourceCache->loadTexture("./assets/texture/black.png");
    }
    // With x at 0.5 and width at 1.0 the bar spans the full width. Alpha 1 makes it opaque, and y
    // and height come straight from the caller.
    OverlaySprite bar;
    bar.x = 0.5f;
    bar.y = y;
    bar.width = 1.0f;
    bar.height = height;
    bar.alpha = 1.0f;
    bar.texture = black.get();
    graphics->overlay->addSprite(bar);
  }

  void updateUserInterface() override {
    if (UserInterface::instance) UserInterface::instance->update();
  }

  void postSound(const std::string& event, int32_t objectId) override {
    if (Sound::instance) Sound::instance->postEvent(event, objectId, 0);
  }
  void rumble(const Vec3& source, float strength, float duration, float delay, float attack,
              float release) override {
    addVibration(source, strength, duration, delay, attack, release);
  }
  void broadcast(const std::string& message) override { Core::instance().eventHandler.send(message, 0); }
  void broadcastDelayed(const std::string& message, float seconds) override {
    Core::instance().eventHandler.sendDelayed(message, seconds, 0);
  }
  // The target is addressed by its handle, not its id. Delivery is immediate, so the receiver's
  // script may run before this returns, and callers look objects up again afterwards.
  void sendImmediateTo(const std::string& message, Object& target) override {
    Core::instance().eventHandler.sendImmediateTo(message, target.handle);
  }

 private:
  // The graphics system the cached texture came from; it is null until the first bar, so the first
  // call always loads.
  const Graphics* letterboxFor = nullptr;
  TextureRef black;
};

// The world a test installed; null selects the engine's adapter.
FightWorld* chosen = nullptr;

}  // namespace

// The adapter is a function-local static built on the first call. chosen is checked on every call,
// so setFightWorld takes effect at the next lookup.
FightWorld& fightWorld() {
  static EngineWorld engine;
  return chosen ? *chosen : engine;
}

// The world is only pointed to, not owned: the caller keeps it alive while it is set.
void setFightWorld(FightWorld* world) { chosen = world; }

}  // namespace Thornwick
