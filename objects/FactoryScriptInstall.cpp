// Gives the game's factory its script side: installed by a static
// initialiser of the game's executable, before the game layer copies the
// factory that scripts then reach as "gFactory".
#include "objects/FactoryScript.h"

namespace Thornwick {
namespace {

[[maybe_unused]] const bool installed = [] {
  installFactoryScripts();
  return true;
}();

}  // namespace
}  // namespace Thornwick
