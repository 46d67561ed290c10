#pragma once
// ParticleManager: owns every particle system, steps the live ones once a
// frame and draws them in the 3D pass through one shared vertex buffer.
//
// What it keeps true:
// - It owns each system it was given, in `active` until the system's update
//   says it is finished, then in `finished` until the next update (or
//   clear()), which deletes it; a system is held once however often it is
//   added.
// - The vertex buffer is the one device object the renderer makes outside
//   the resource cache: write-only and managed, refilled with DISCARD for
//   each system just before its draw.
// - Systems are drawn farthest first, each one's quads farthest first, with
//   the transparent pass's blend and alpha-test states; depth states are
//   the previous pass's.
// - Every quad of an active system is drawn once: a system with more live
//   particles than the buffer holds is drawn in several rounds of lock,
//   fill and draw, farthest quads first across the rounds. A system with no
//   texture is drawn with stage 0 empty, which samples opaque black.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/ParticleSystem.h"

namespace Thornwick {

class ParticleManager {
 public:
  static constexpr int32_t kMaxParticles = 30000;
  static constexpr uint32_t kVertexBytes = 20;  // VertexP3T2
  static constexpr uint32_t kBufferBytes = kMaxParticles * 6 * kVertexBytes;

  // `scene` is the graphics frame's, read by every system at every step.
  ParticleManager(DX9Device& device, const ParticleScene* scene);
  ~ParticleManager();
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  // The manager owns `system` from here on (null is ignored).
  void add(ParticleSystem* system);
  // Once a frame unless the game is paused.
  void update();
  // Once a frame inside the 3D pass, after the transparent models.
  void draw(DX9Device& device, const Matrix4& projectionT);
  // At shut-down: releases the vertex buffer and deletes the finished systems.
  void clear();

  // The spawns of the graphics system: each builds the kind's descriptor,
  // constructs the system and adds it.
  Explosion* spawnExplosion(const Vec3& position);
  Dust* spawnDust(const Vec3& position);
  Sparks* spawnSparks(const Vec3& position, const Vec3& direction);
  // `file` is a name under "./assets/texture/"; the caller keeps the result.
  BillBoard* spawnBillboard(const std::string& file, const Vec3& position);

  std::vector<std::unique_ptr<ParticleSystem>> active;
  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  std::vector<std::unique_ptr<ParticleSystem>> finished;
  // Quads per round of the draw: what the buffer holds.
  int32_t maxParticles = kMaxParticles;
  // Where the once-only notices go: the debugger output unless a test listens.
  std::function<void(std::string_view)> report;

 private:
  ParticleDesc describe(const std::string& texture, const std::string& name, int32_t count,
                        const Vec3& position) const;
  bool owns(const ParticleSystem* system) const;
  void drawSystem(IDirect3DDevice9* device, ParticleSystem& system);

  DX9Device& dx;
  const ParticleScene* scene;
  bool saidNoBuffer = false;
};

}  // namespace Thornwick
