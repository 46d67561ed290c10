// The script classes "gfxModel" and "gfxShape". Scripts get the components
// from the Factory ("getgfxModel", "getgfxShape"); they cannot make one, and
// a component that has gone answers "the object is not a class instance".
#include "graphics/gfxModel.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Class.h"

namespace Thornwick {
namespace {

ScriptVec3 scriptDirection(gfxModel* m) { return m->getDirection(); }
ScriptVec3 scriptUp(gfxModel* m) { return m->getUp(); }
ScriptVec3 scriptRight(gfxModel* m) { return m->getRight(); }

}  // namespace

void gfxModel::bindScript(HSQUIRRELVM vm) {
  bind::Class<gfxModel, bind::NoConstructor>(vm, "gfxModel")
      .Func("getTypeName", &gfxModel::getTypeName)
      .Func("getTypeID", &gfxModel::getTypeID)
      .Func("ChangeAnim", &gfxModel::ChangeAnim)
      .Func("ChangeAnimNOW", &gfxModel::ChangeAnimNOW)
      .Func("Yaw", &gfxModel::Yaw)
      .Func("Roll", &gfxModel::Roll)
      .Func("Pitch", &gfxModel::Pitch)
      .Func("YawTo", &gfxModel::YawTo)
      .Func("RollTo", &gfxModel::RollTo)
      .Func("PitchTo", &gfxModel::PitchTo)
      .GlobalFunc("getDirection", &scriptDirection)
      .GlobalFunc("getUp", &scriptUp)
      .GlobalFunc("getRight", &scriptRight)
      .Func("setDirection", &gfxModel::setDirection)
      .Func("setAnimSpeed", &gfxModel::setAnimSpeed)
      .Func("blendToAnimTime", &gfxModel::blendToAnimTime)
      .Func("blendToAnim", &gfxModel::blendToAnim)
      .Func("switchDiffuse", &gfxModel::switchDiffuse)
      .Func("switchEmissive", &gfxModel::switchEmissive);
}

}  // namespace Thornwick
