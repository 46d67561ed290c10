#pragma once
// CollisionDetector: the collision pass of one physics step.
//
// What it keeps true:
// - Contacts are reported one step late: the contacts found in step k send
//   their collision messages and set their contact bits in step k + 1, and
//   leave `colliding` true on the bodies of step k's contacts.
// - A contact record never outlives a body it names: Physics tells the
//   detector when a body leaves (forgetBody), and the record goes with it,
//   so no message is ever sent for a body that is gone.
// - A collision message needs both collision types to be single bits that
//   form one of the five pairs of collisionMessage; any other pair of
//   bodies still gets `colliding`.
#include <memory>
#include <string_view>
#include <vector>

#include "physics/SAP.h"
#include "physics/SAT.h"

namespace Thornwick {

class Physics;

// The message both objects of a contact receive, or empty.
std::string_view collisionMessage(uint32_t coltypeA, uint32_t coltypeB);

class CollisionDetector {
 public:
  explicit CollisionDetector(Physics& owner);
  ~CollisionDetector();

  // Reports the previous step's contacts, then finds and builds this step's;
  // true when it found any.
  bool detect();
  // The parts of detect, in its order. reportContacts sends the previous
  // step's messages and bits and empties the pair and contact lists.
  void reportContacts();
  void runBroadPhase();
  void runNarrowPhase();
  void buildContacts();
  // The CollisionPoint of one contact, handed to Physics::constraints; sets
  // `colliding` on both bodies.
  void buildContact(const ContactInfo& contact);
  // Drops every contact record that names the body.
  void forgetBody(const Body* body);

  Physics& physics;
  std::unique_ptr<SAP> sap;
  std::unique_ptr<SAT> sat;
  std::vector<BodyPair> pairs;
  std::vector<std::unique_ptr<ContactInfo>> contacts;
};

// The contact points of the overlapping boxes a and b, whose contact has
// the unit axis n (from a toward b) and depth d: a corner, the stretch of
// two edges, or an edge clipped to a face. Empty for face against face.
// `made` tells whether a manifold was built at all.
std::vector<Vec3> contactPoints(const OBB& a, const OBB& b, const Vec3& n, float d, bool& made);

// The contact of edge a0-a1 against edge b0-b1: the two ends of the stretch
// they share, midway between them, when they run side by side (also when
// they are parallel but for rounding); otherwise the one point midway
// between the closest points of their lines.
std::vector<Vec3> edgeContactPoints(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1);

}  // namespace Thornwick
