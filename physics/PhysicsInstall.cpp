// Makes bodies known to the libraries below the physics: installed by a
// static initialiser of the game's executable, before the core registers the
// shared script bindings and before the factory registers its creators.
#include "physics/PhysicsInstall.h"

namespace Thornwick {
namespace {

[[maybe_unused]] const bool installed = [] {
  installPhysics();
  return true;
}();

}  // namespace
}  // namespace Thornwick
