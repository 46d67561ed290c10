/*
 * Runs the collision pass of one step. Each detect call first reports and clears the previous
 * step's contacts. It then gets overlapping body pairs from the SAP broad phase, using Physics's
 * added and removed lists, and tests each pair's OBBs with SAT. Finally it turns each contact into
 * a CollisionPoint appended to Physics::constraints. `pairs` and `contacts` carry state between
 * steps, and forgetBody trims both when a body goes.
 */
#include "physics/CollisionDetector.h"

#include <algorithm>

#include "core/Core.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/BoundingVolume.h"
#include "physics/Constraint.h"
#include "physics/Physics.h"

namespace Thornwick {
namespace {

// The collision types as raw values, compared with coltype and or-ed into contactBits.
constexpr uint32_t kPlayer1 = static_cast<uint32_t>(CollisionType::Player1);
constexpr uint32_t kBoss = static_cast<uint32_t>(CollisionType::Boss);
constexpr uint32_t kDamageSource = static_cast<uint32_t>(CollisionType::DamageSource);
constexpr uint32_t kEnvironment = static_cast<uint32_t>(CollisionType::Environment);

struct CollisionEvent {
  uint32_t first, second;
  std::string_view message;
};
// Each pair matches in either order, so Player1 against Environment also gives "collide_env_p1".
constexpr CollisionEvent kEvents[] = {
    {kEnvironment, kPlayer1, "collide_env_p1"},       {kPlayer1, kDamageSource, "collide_p1_dmg"},
    {kBoss, kDamageSource, "collide_boss_dmg"},       {kBoss, kPlayer1, "collide_boss_p1"},
    {kEnvironment, kDamageSource, "collide_env_dmg"},
};

void sendToOwner(std::string_view message, const Body& body) {
  if (body.owner) Core::instance().eventHandler.sendTo(message, body.owner->handle);
}

}  // namespace

// For example, a = kPlayer1 and b = kEnvironment match the first entry through its reversed test.
// A coltype equal to no listed value, such as one with two bits set, gives empty.
std::string_view collisionMessage(uint32_t a, uint32_t b) {
  for (const CollisionEvent& e : kEvents)
    if ((a == e.first && b == e.second) || (a == e.second && b == e.first)) return e.message;
  return {};
}

CollisionDetector::CollisionDetector(Physics& owner)
    : physics(owner), sap(std::make_unique<SAP>()), sat(std::make_unique<SAT>()) {}

CollisionDetector::~CollisionDetector() = default;

bool CollisionDetector::detect() {
  // Reporting must run first: it clears `pairs` and `contacts`, which the following phases refill
  // for this step.
  reportContacts();
  runBroadPhase();
  runNarrowPhase();
  buildContacts();
  return !contacts.empty();
}

void CollisionDetector::reportContacts() {
  for (const auto& contact : contacts) {
    Body& A = *contact->bodyA;
    Body& B = *contact->bodyB;
    const uint32_t typeA = static_cast<uint32_t>(A.coltype), typeB = static_cast<uint32_t>(B.coltype);
    const std::string_view message = collisionMessage(typeA, typeB);
    if (!message.empty()) {
      sendToOwner(message, A);
      sendToOwner(message, B);
      // Each body collects the type of the body it touched, and the bits accumulate until
      // something resets contactBits.
      A.contactBits |= typeB;
      B.contactBits |= typeA;
    }
    // `colliding` is cleared here and set again only by buildContact, so it stays true just for
    // bodies in the newest contacts.
    A.colliding = false;
    B.colliding = false;
  }
  pairs.clear();
  contacts.clear();
  // Only the latest step's manifolds are kept: nothing reads them, and a
  // list that grew by every contact of every step would grow without end.
  physics.clearConstraints();
}

void CollisionDetector::buildContacts() {
  for (const auto& contact : contacts) buildContact(*contact);
}

void CollisionDetector::runBroadPhase() {
  pairs.clear();
  const std::vector<Body*> added = physics.broadPhaseBodies;
  const std::vector<Body*> removed = physics.removedBodies;
  sap->update(added, removed, pairs);
}

void CollisionDetector::runNarrowPhase() {
  for (const BodyPair& pair : pairs) {
    const OBB* a = pair.first->obb;
    const OBB* b = pair.second->obb;
    // A body whose volumes were never built has no OBB, and its pairs are skipped.
    if (!a || !b) continue;
    if (auto contact = sat->testOBBs(*a, *b)) contacts.push_back(std::move(contact));
  }
}

void CollisionDetector::buildContact(const ContactInfo& contact) {
  bool made = false;
  // When `made` is false, no constraint is added, but both bodies are still marked colliding.
  std::vector<Vec3> points = contactPoints(*contact.a, *contact.b, contact.axis, contact.depth, made);
  if (made)
    physics.constraints.push_back(
        new CollisionPoint(contact.bodyA, contact.bodyB, contact.axis, contact.depth, std::move(points)));
  contact.bodyA->colliding = true;
  contact.bodyB->colliding = true;
}

void CollisionDetector::forgetBody(const Body* body) {
  // Removes records naming the body from both lists, so that reportContacts never dereferences a
  // body that is gone.
  std::erase_if(contacts, [&](const auto& c) { return c->bodyA == body || c->bodyB == body; });
  std::erase_if(pairs, [&](const BodyPair& p) { return p.first == body || p.second == body; });
}

}  // namespace Thornwick
