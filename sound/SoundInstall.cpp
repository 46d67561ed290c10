// Makes speakers known to the factory: installed by a static initialiser of
// the game's executable, before the factory registers its creators.
#include "sound/Speaker.h"

namespace Thornwick {
namespace {

[[maybe_unused]] const bool installed = [] {
  installSound();
  return true;
}();

}  // namespace
}  // namespace Thornwick
