/*
 * Registers graphics with the factory and the script layer: the model and shape creators paired
 * with their component type ids, Graphics::findBone as the bone finder, and the gfxShape, gfxModel
 * and Camera binders in their slots.
 */
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsInstall.h"
#include "graphics/gfxModel.h"
#include "graphics/gfxShape.h"
#include "objects/Factory.h"
#include "script/ScriptBindings.h"

namespace Thornwick {

void installGraphics() {
  Factory::modelSupport = {&gfxModel::create, &componentTypeId<gfxModel>};
  Factory::shapeSupport = {&gfxShape::create, &componentTypeId<gfxShape>};
  Factory::findBone = &Graphics::findBone;
  setScriptBinder(ScriptBindingSlot::GfxShape, &gfxShape::bindScript);
  setScriptBinder(ScriptBindingSlot::GfxModel, &gfxModel::bindScript);
  setScriptBinder(ScriptBindingSlot::Camera, &Camera::bindScript);
}

}  // namespace Thornwick
