// Makes the menus' class and the HUD known to the libraries below the user
// interface: installed by a static initialiser of the game's executable,
// before the core registers the shared script bindings; tests install it
// themselves.
#include "ui/UserInterfaceInstall.h"

namespace Thornwick {
namespace {

[[maybe_unused]] const bool installed = [] {
  installUserInterface();
  return true;
}();

}  // namespace
}  // namespace Thornwick
