#pragma once
// A small arena for the fight's logic: real objects with real Data (robot,
// player, four platforms, siren, gearbox), each with a model, in a recording
// world that writes every effect the fight asks of the engine to one trace,
// in order:
//   "now <object> <clip>", "then <object> <clip>", "yaw <object> <angle>",
//   "camera <file>", "sound <event> <object>", "rumble s d t a r [at x y z]",
//   "send <message>", "send <message> in <seconds>", "to <object> <message>",
//   "bar <y> <height>", "menus", "dust x y z", "sparks x y z dir x y z",
//   "bone <name>", "make <archetype> <id>", "<behaviour>:<hook> <object>".
// Numbers are written with %g. Yaws are kept out of the trace unless asked
// for (the robot turns at every update); the last yaw of each object is
// kept in `yaws`.
//
// Behaviours are small C++ ones that note their hooks and count their
// messages. Mines and lasers made by the fight become objects named after
// their archetype and id ("a2mine#7").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Core.h"
#include "core/Random.h"
#include "game/BossFight.h"
#include "game/FightWorld.h"
#include "game/PlayerFunctions.h"
#include "graphics/ParticleSystem.h"
#include "FightFrames.h"
#include "objects/DataComponent.h"
#include "objects/Object.h"

namespace Thornwick::testing {

using Trace = std::vector<std::string>;

inline std::string num(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
inline std::string vec(const Vec3& v) { return num(v.x) + " " + num(v.y) + " " + num(v.z); }

// Notes "<name>:<hook> <object>" for its hooks and counts its messages.
class NotingBehavior : public IBehavior {
 public:
  NotingBehavior(std::string name, Trace& trace) : name(std::move(name)), trace(trace) {}
  const std::string& getName() const override { return name; }
  std::vector<std::string> messageNames() const override { return {"p1_hit", "update"}; }
  bool hasFunction(const std::string& f) const override { return f == "attach" || f == "detach"; }
  void callMessage(const std::string& message, Object& object, const RawStore&) override {
    ++messages[message];
  }
  void callFunction(const std::string& f, Object& object, BehaviorArgument) override {
    trace.push_back(name + ":" + f + " " + object.instanceName);
  }
  std::string name;
  Trace& trace;
  std::map<std::string, int> messages;
};

// A billboard without a device: the real start, stop and setPosition.
class TestBillboard : public ParticleSystem {
 public:
  TestBillboard() : ParticleSystem(ParticleDesc{}) {}
  bool update() override { return true; }
  void resetParticle(Particle&) override {}
};

class RecordingWorld : public FightWorld {
 public:
  Object& add(const std::string& name, bool withModel = true) {
    const int32_t id = nextId++;
    auto object = std::make_unique<Object>(name, id, name);
    object->components[componentTypeId<Data>()] = new Data;
    Object& made = *object;
    objects[id] = std::move(object);
    if (withModel) models.insert(id);
    return made;
  }
  Object* byName(const std::string& name) {
    for (auto& [id, object] : objects)
      if (object->instanceName == name) return object.get();
    return nullptr;
  }
  void remove(int32_t id) { objects.erase(id); }
  static Data& data(Object& object) { return *object.getComponent<Data>(); }

  Object* findObject(int32_t id) override {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second.get();
  }
  Object* player() override { return findObject(playerId); }
  Object* robot() override { return findObject(robotId); }
  int32_t createObject(const std::string& archetype) override {
    if (unmakeable.count(archetype)) return 0;
    Object& made = add(archetype + "#" + std::to_string(nextId));
    made.archetypeName = archetype;
    trace.push_back("make " + archetype + " " + std::to_string(made.id));
    if (onMake) onMake(made);
    return made.id;
  }
  IBehavior* behavior(const std::string& name) override {
    auto& held = behaviors[name];
    if (!held) held = std::make_unique<NotingBehavior>(name, trace);
    return held.get();
  }
  void addBehavior(Object& object, const std::string& name) override {
    IBehavior* b = behavior(name);
    object.insertBehavior(b);
    object.runAttachHook(b);
  }
  bool bodyPosition(Object& object, Vec3& position) override {
    auto it = bodies.find(object.id);
    if (it == bodies.end()) return false;
    position = it->second;
    return true;
  }

  bool hasModel(Object& object) override { return models.count(object.id) != 0; }
  void changeAnimNow(Object& object, const std::string& clip) override {
    if (hasModel(object)) trace.push_back("now " + object.instanceName + " " + clip);
  }
  void changeAnim(Object& object, const std::string& clip) override {
    if (hasModel(object)) trace.push_back("then " + object.instanceName + " " + clip);
  }
  void yawTo(Object& object, float angle) override {
    if (!hasModel(object)) return;
    yaws[object.id] = angle;
    if (traceYaws) trace.push_back("yaw " + object.instanceName + " " + num(angle));
  }
  // As the models turn: forward (0, 0, -1) turned by the yaw about +y.
  Vec3 modelForward(Object& object) override {
    const float a = yaws[object.id];
    return {-std::sin(a), 0, -std::cos(a)};
  }

  void switchCamera(const std::string& file) override { trace.push_back("camera " + file); }
  void dust(const Vec3& p) override { trace.push_back("dust " + vec(p)); }
  void sparks(const Vec3& p, const Vec3& d) override { trace.push_back("sparks " + vec(p) + " dir " + vec(d)); }
  Vec3 boneWorldPos(const std::string& bone) override {
    trace.push_back("bone " + bone);
    auto it = bones.find(bone);
    return it == bones.end() ? Vec3{} : it->second;
  }
  ParticleSystem* spawnBillboard(const std::string& file, const Vec3& p) override {
    trace.push_back("billboard " + file + " " + vec(p));
    billboard = std::make_unique<TestBillboard>();
    billboard->position = p;
    return billboard.get();
  }
  bool particlesAlive(const ParticleSystem* system) override { return billboard && billboard.get() == system; }

  void drawLetterboxBar(float y, float height) override { trace.push_back("bar " + num(y) + " " + num(height)); }
  void updateUserInterface() override { trace.push_back("menus"); }

  void postSound(const std::string& event, int32_t objectId) override {
    Object* on = findObject(objectId);
    trace.push_back("sound " + event + " " + (on ? on->instanceName : std::to_string(objectId)));
  }
  void rumble(const Vec3& source, float s, float d, float t, float a, float r) override {
    std::string line = "rumble " + num(s) + " " + num(d) + " " + num(t) + " " + num(a) + " " + num(r);
    if (!(source == Vec3{})) line += " at " + vec(source);
    trace.push_back(line);
  }
  void broadcast(const std::string& message) override { trace.push_back("send " + message); }
  void broadcastDelayed(const std::string& message, float seconds) override {
    trace.push_back("send " + message + " in " + num(seconds));
  }
  void sendImmediateTo(const std::string& message, Object& target) override {
    trace.push_back("to " + target.instanceName + " " + message);
  }

  // The trace's lines that start with one of the prefixes, in order.
  Trace only(std::initializer_list<const char*> prefixes) const {
    Trace out;
    for (const std::string& line : trace)
      for (const char* prefix : prefixes)
        if (line.rfind(prefix, 0) == 0) {
          out.push_back(line);
          break;
        }
    return out;
  }

  // Before the objects, which note their last hooks as they go.
  Trace trace;
  bool traceYaws = false;
  std::map<std::string, std::unique_ptr<NotingBehavior>> behaviors;
  std::map<int32_t, std::unique_ptr<Object>> objects;
  int32_t nextId = 1;
  int32_t playerId = -1, robotId = -1;
  std::set<std::string> unmakeable;
  std::function<void(Object&)> onMake;
  std::map<int32_t, Vec3> bodies;
  std::set<int32_t> models;
  std::map<int32_t, float> yaws;
  std::map<std::string, Vec3> bones;
  std::unique_ptr<TestBillboard> billboard;
};

// The arena: the world installed, the fight back at its program-start
// values, frame 1000, the generator seeded with 1. The robot stands at the
// origin, the player at (100, 0, 200) with 1000 health and the character
// "hero"; the robot's Data names the platforms, the siren and the gearbox.
class FakeArena : public ::testing::Test {
 public:
  void SetUp() override {
    Core& core = Core::instance();
    core.frameNumber = 1000;
    core.gamePaused = false;
    bossFight() = BossFight{};
    resetPickupIndicator();
    seedRandom(1);
    setFightWorld(&world);

    robot = &world.add("robot");
    world.robotId = robot->id;
    player = &world.add("player");
    world.playerId = player->id;
    player->position = {100, 0, 200};
    RecordingWorld::data(*player).sets32("health", 1000);
    RecordingWorld::data(*player).settext("character", "hero");
    for (const char* name : {"a2platformbl", "a2platformfl", "a2platformfr", "a2platformbr"})
      RecordingWorld::data(*robot).sets32(name, world.add(name).id);
    RecordingWorld::data(*robot).sets32("siren", world.add("siren").id);
    RecordingWorld::data(*robot).sets32("gearbox", world.add("gearbox").id);
  }

  void TearDown() override {
    setFightWorld(nullptr);
    bossFight() = BossFight{};
    resetPickupIndicator();
    Core::instance().frameNumber = 0;
    Core::instance().gamePaused = false;
  }

  Data& robotData() { return RecordingWorld::data(*robot); }
  Data& playerData() { return RecordingWorld::data(*player); }

  // One frame: the counter moves on and the level's script updates the fight.
  void frame() {
    ++Core::instance().frameNumber;
    robotUpdate();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  uint32_t now() const { return Core::instance().frameNumber; }

  RecordingWorld world;
  Object* robot = nullptr;
  Object* player = nullptr;
};

}  // namespace Thornwick::testing
