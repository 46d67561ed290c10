#pragma once
// ParticleSystem: a set of camera-facing textured quads that move in a
// straight line and die after a number of frames. Explosion, Dust, Sparks
// and BillBoard are its kinds; the ParticleManager owns and draws them.
//
// What it keeps true:
// - `particles` holds only live particles (and a billboard's one marker):
//   a particle that dies takes the list's last particle into its slot, and
//   that slot is stepped again in the same pass, so none is lost or doubled.
// - `quads` is as long as `particles` after every update; each quad is its
//   particle's square in view space, built from the camera's view of that
//   moment, so the draw needs only the projection.
// - A particle moves by the graphics frame step (the averaged frame time),
//   never by a step of its own: a paused game freezes it where it is.
// - Every random draw comes from the engine's generator, one per use.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FilePath.h"
#include "core/math/Matrix4.h"
#include "graphics/DX9ResourceCache.h"

namespace Thornwick {

class DX9Device;

// What the systems read from the graphics frame: its time step, and the
// camera's view matrix (column vectors), which the graphics system brings
// up to date first when the camera is dirty. Without a view the identity
// stands in.
struct ParticleScene {
  float frameTime = 0;
  std::function<const Matrix4&()> view;
};

struct Particle {
  Vec3 position;
  Vec3 previousPosition;  // where the next step starts from
  Vec3 velocity;          // units per second
  int32_t life = 0;       // frames left; 0 or less is not moved
  float halfWidth = 0, halfHeight = 0;
};

struct ParticleVertex {
  Vec3 position;  // view space
  float u = 0, v = 0;
};

// Top-left (0,0), bottom-left (0,1), top-right (1,0), bottom-right (1,1);
// drawn as (TL, BL, TR) and (BL, BR, TR) with VertexP3T2.
struct ParticleQuad {
  ParticleVertex corners[4];
};

// What a spawner hands to a kind's constructor.
struct ParticleDesc {
  DX9Device* device = nullptr;
  const ParticleScene* scene = nullptr;
  FilePath texturePath;
  int32_t kind = 5;  // the resource kind the spawners tag it with; the systems do not read it
  std::string name;
  int32_t count = 0;
  Vec3 position;
};

class ParticleSystem {
 public:
  virtual ~ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // One frame of simulation; false when the system is finished.
  virtual bool update() = 0;
  virtual void buildQuad(size_t index);
  virtual void resetParticle(Particle& particle) = 0;
  // Steps every live particle once; true while live particles remain.
  virtual bool integrate();
  virtual int32_t getId() { return id; }
  virtual void stop() { active = false; }
  virtual void start() { active = true; }
  // Moves the emitter unless x and z are both unchanged (y is not compared:
  // a billboard that bobs keeps its own height under a caller that sets the
  // same spot every frame).
  virtual void setPosition(const Vec3& to);

  DX9Device* device;
  const ParticleScene* scene;
  TextureRef texture;  // empty when the texture file does not exist
  std::string name;
  std::vector<Particle> particles;
  std::vector<ParticleQuad> quads;
  int32_t liveCount = 0;
  Vec3 position;
  int32_t id = -1;
  Vec3 viewPoint;  // view-space point of the quad built last; its z orders the draw
  bool active = true;

 protected:
  // Device, scene and name from the descriptor; the texture when its file exists.
  explicit ParticleSystem(const ParticleDesc& desc);
  // liveCount and both lists sized to `count`, every particle at the emitter
  // and set up by `setUp`, its quad built at once.
  void spawn(int32_t count, const std::function<void(Particle&)>& setUp);
  float frameTime() const { return scene ? scene->frameTime : 0.0f; }
};

// r: a fresh draw in [0, 1).
float randomUnit();

class Explosion : public ParticleSystem {
 public:
  explicit Explosion(const ParticleDesc& desc);
  bool update() override { return integrate(); }
  void resetParticle(Particle&) override {}
};

class Dust : public ParticleSystem {
 public:
  // A particle this far (squared) from the emitter goes back to it.
  static constexpr float kResetDistanceSquared = 5000.0f;
  explicit Dust(const ParticleDesc& desc);
  bool update() override;
  void resetParticle(Particle& particle) override;
};

class Sparks : public ParticleSystem {
 public:
  // `direction` is not normalised: one speed draw scales all of it.
  Sparks(const ParticleDesc& desc, const Vec3& direction);
  bool update() override { return integrate(); }
  void resetParticle(Particle&) override {}
};

class BillBoard : public ParticleSystem {
 public:
  explicit BillBoard(const ParticleDesc& desc);
  // Bobs between baseY + lowerOffset and baseY + upperOffset; never finishes.
  bool update() override;
  void resetParticle(Particle&) override {}
  void setPosition(const Vec3& to) override;

  float lowerOffset = -15;
  float upperOffset = 15;
  float bobSpeed = 140;
  float baseY;  // the y of the last setPosition that moved it; the spawn height until then

  // The id the next billboard takes; process-wide, from 0.
  static int32_t nextId;
};

}  // namespace Thornwick
