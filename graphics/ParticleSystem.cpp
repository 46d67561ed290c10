/*
 * Gives every particle kind its shared steps. The constructor takes the descriptor's device, scene
 * and texture. spawn fills the particle and quad lists together. integrate moves and retires
 * particles. buildQuad turns one particle into its view-space square, and spawn and integrate call
 * it for each particle they keep.
 */
#include "graphics/ParticleSystem.h"

#include "core/Random.h"
#include "graphics/DX9Device.h"

namespace Thornwick {

float randomUnit() { return (float)nextRandom() / 32768.0f; }

ParticleSystem::ParticleSystem(const ParticleDesc& desc)
    : device(desc.device), scene(desc.scene), name(desc.name), position(desc.position) {
  // Through the cache, which says once when the file does not load; such a
  // system keeps no texture, and is drawn with stage 0 empty.
  if (device && device->resourceCache) {
    texture = device->resourceCache->loadTexture(desc.texturePath.relativePath);
    if (texture && !texture->object()) texture.reset();
  }
}

void ParticleSystem::spawn(int32_t count, const std::function<void(Particle&)>& setUp) {
  // A negative count makes an empty system: -3 becomes 0, so liveCount is 0 and the first
  // integrate returns false.
  if (count < 0) count = 0;
  liveCount = count;
  particles.assign((size_t)count, Particle{});
  quads.assign((size_t)count, ParticleQuad{});
  for (size_t i = 0; i < particles.size(); ++i) {
    Particle& p = particles[i];
    // setUp runs after the emitter position is set, so it may offset or overwrite it; buildQuad
    // then reads the final position.
    p.position = position;
    p.previousPosition = position;
    setUp(p);
    buildQuad(i);
  }
}

bool ParticleSystem::integrate() {
  const float dt = frameTime();
  size_t i = 0;
  while (i < particles.size()) {
    Particle& p = particles[i];
    if (p.life <= 0) {
      ++i;
      continue;
    }
    // Starting from previousPosition and copying the result back adds velocity times the frame
    // time once per step: velocity (10, 0, 0) at a step of 0.02 moves 0.2 in x.
    p.position = p.previousPosition + p.velocity * dt;
    p.previousPosition = p.position;
    p.life -= 1;
    if (p.life <= 0) {
      // The last particle, not yet stepped, takes this slot and is stepped next.
      --liveCount;
      particles[i] = particles.back();
      particles.pop_back();
      continue;
    }
    buildQuad(i);
    ++i;
  }
  // Deaths shortened particles but not quads. Trimming here keeps quad i paired with particle i,
  // and a slot refilled by a later particle had its quad rebuilt when that particle was stepped.
  quads.resize(particles.size());
  return liveCount > 0;
}

void ParticleSystem::buildQuad(size_t index) {
  const Matrix4 identity = Matrix4::identity();
  const Matrix4& view = scene && scene->view ? scene->view() : identity;
  const Vec3& at = particles[index].position;
  Vec3 p;
  float* out[3] = {&p.x, &p.y, &p.z};
  // Row k of the view times (x, y, z, 1), with the translation in column 3, gives the particle
  // centre in view space.
  for (int k = 0; k < 3; ++k) *out[k] = view(k, 0) * at.x + view(k, 1) * at.y + view(k, 2) * at.z + view(k, 3);
  viewPoint = p;
  const float w = particles[index].halfWidth, h = particles[index].halfHeight;
  ParticleQuad& q = quads[index];
  q.corners[0] = {{p.x - w, p.y + h, p.z}, 0, 0};
  q.corners[1] = {{p.x - w, p.y - h, p.z}, 0, 1};
  q.corners[2] = {{p.x + w, p.y + h, p.z}, 1, 0};
  q.corners[3] = {{p.x + w, p.y - h, p.z}, 1, 1};
}

void ParticleSystem::setPosition(const Vec3& to) {
  if (to.x == position.x && to.z == position.z) return;
  position = to;
}

}  // namespace Thornwick
