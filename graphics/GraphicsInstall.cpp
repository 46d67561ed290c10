// Makes the drawables known to the libraries below graphics, and their axes
// to the physics above it ("moveCCForward" and "strafeCC" move a body along
// its object's model): installed by a static initialiser of the game's
// executable, before the core registers the shared script bindings and
// before the factory registers its creators.
#include "graphics/GraphicsInstall.h"
#include "graphics/gfxModel.h"
#include "objects/Object.h"
#include "physics/Physics.h"

namespace Thornwick {
namespace {

// A meshless model has no axes of its own: nothing moves along them.
bool modelAxes(const Object& object, ModelAxes& axes) {
  const gfxModel* model = object.getComponent<gfxModel>();
  if (!model || !model->mesh) return false;
  axes.direction = model->mesh->direction;
  axes.right = model->mesh->right;
  return true;
}

[[maybe_unused]] const bool installed = [] {
  installGraphics();
  Physics::modelAxes = &modelAxes;
  return true;
}();

}  // namespace
}  // namespace Thornwick
