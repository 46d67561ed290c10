// Puts the gameplay tables in their script-binding slots: a static
// initialiser of the game's executable, run before the core registers the
// shared bindings.
#include "game/GameScript.h"

namespace Thornwick {
namespace {

[[maybe_unused]] const bool installed = [] {
  installGame();
  return true;
}();

}  // namespace
}  // namespace Thornwick
