// The four kinds of particle system: what each particle starts with and
// what one frame does to it. Draws are taken in the order velocity (x, y,
// z), half size (one draw for both halves), life.
#include "core/Random.h"
#include "graphics/ParticleSystem.h"

namespace Thornwick {

// One counter shared by every billboard; each constructor takes the next value, from 0 up.
int32_t BillBoard::nextId = 0;

Explosion::Explosion(const ParticleDesc& desc) : ParticleSystem(desc) {
  spawn(desc.count, [](Particle& p) {
    p.velocity.x = randomUnit() * 900 - 500;
    p.velocity.y = randomUnit() * 800 - 500;
    p.velocity.z = randomUnit() * 850 - 500;
    p.halfWidth = p.halfHeight = randomUnit() * 7 + 10;
    p.life = nextRandom() / 3277 + 15;  // 15 to 24
  });
}

Dust::Dust(const ParticleDesc& desc) : ParticleSystem(desc) {
  spawn(desc.count, [](Particle& p) {
    p.velocity.x = randomUnit() * 400 - 200;
    p.velocity.y = 20;
    p.velocity.z = randomUnit() * 400 - 200;
    p.halfWidth = p.halfHeight = randomUnit() * 6 + 2;
    p.life = nextRandom() / 2185 + 45;  // 45 to 59
  });
}

bool Dust::update() {
  // Integrates first, then puts back at the system's position any live particle that has drifted
  // kResetDistanceSquared or more from it; the loop stops at liveCount or the particle count,
  // whichever comes first.
  const bool alive = integrate();
  for (int32_t i = 0; i < liveCount && (size_t)i < particles.size(); ++i) {
    const Vec3 d = position - particles[i].position;
    if (dot(d, d) >= kResetDistanceSquared) resetParticle(particles[i]);
  }
  return alive;
}

void Dust::resetParticle(Particle& particle) {
  // Both positions are set, so the reset particle's last move is zero.
  particle.position = position;
  particle.previousPosition = position;
}

Sparks::Sparks(const ParticleDesc& desc, const Vec3& direction) : ParticleSystem(desc) {
  spawn(desc.count, [&direction](Particle& p) {
    p.velocity = direction * (randomUnit() * 40 + 20);
    p.halfWidth = p.halfHeight = randomUnit() * 3 + 2;
    p.life = nextRandom() / 6554 + 10;  // 10 to 14
  });
}

BillBoard::BillBoard(const ParticleDesc& desc) : ParticleSystem(desc), baseY(desc.position.y) {
  id = nextId++;
  // Only the half sizes are set; velocity and life are left as spawn makes them.
  spawn(desc.count, [](Particle& p) { p.halfWidth = p.halfHeight = 25; });
}

bool BillBoard::update() {
  // The bob speed flips to -140 at or above baseY + upperOffset and to 140 at or below baseY +
  // lowerOffset, then moves frameTime x bobSpeed.
  if (position.y >= baseY + upperOffset)
    bobSpeed = -140;
  else if (position.y <= baseY + lowerOffset)
    bobSpeed = 140;
  position.y += frameTime() * bobSpeed;
  // Every particle follows the centre and its quad is rebuilt each frame; answering true keeps the
  // billboard alive.
  for (Particle& p : particles) p.position = p.previousPosition = position;
  for (size_t i = 0; i < particles.size(); ++i) buildQuad(i);
  return true;
}

void BillBoard::setPosition(const Vec3& to) {
  // A move in y alone is ignored; a change in x or z moves it and makes the new y the base of its
  // bobbing.
  if (to.x == position.x && to.z == position.z) return;
  position = to;
  baseY = to.y;
}

}  // namespace Thornwick
