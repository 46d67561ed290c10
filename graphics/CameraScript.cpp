// The script class "Camera". Scripts get the camera as the argument of
// camera.setup and camera.update and from gGraphics.getSceneCamera(); they
// cannot make one. The methods that change the camera answer a copy of it
// (see Camera.h), the getters a ScriptVec3.
#include "graphics/Camera.h"
#include "script/ScriptMatrix4.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Class.h"

namespace Thornwick {
namespace {

// The methods that change the camera answer the camera, so that scripts can
// chain them.
template <auto Method>
Camera chained(Camera* c) {
  (c->*Method)();
  return *c;
}
template <auto Method, typename Arg>
Camera chained(Camera* c, Arg a) {
  (c->*Method)(a);
  return *c;
}
ScriptVec3 script_getPosition(Camera* c) { return c->position; }
ScriptVec3 script_getUp(Camera* c) { return c->up; }
ScriptVec3 script_getRight(Camera* c) { return c->right; }
ScriptVec3 script_getDir(Camera* c) { return c->direction; }
ScriptVec3 script_getEye(Camera* c) { return c->eyeOffset; }
ScriptVec3 script_getTarget(Camera* c) { return c->target; }
Camera script_updateDT(Camera* c, float t) {
  c->dt = t;
  return *c;
}
ScriptMatrix4 script_getMatrix(Camera* c) { return c->getMatrix(); }
void script_shake(Camera* c, float magnitude, float seconds) { c->shake(magnitude, seconds); }
void script_updateManual(Camera* c) { c->updateManual(); }

}  // namespace

void Camera::bindScript(HSQUIRRELVM vm) {
  bind::Class<Camera, bind::NoConstructor>(vm, "Camera")
      .GlobalFunc("switchScript", &chained<&Camera::switchScript, const std::string&>)
      .GlobalFunc("disableScript", &chained<&Camera::disableScript>)
      .GlobalFunc("setPosition", &chained<&Camera::setPosition, const ScriptVec3&>)
      .GlobalFunc("setTarget", &chained<&Camera::setTarget, const ScriptVec3&>)
      .GlobalFunc("setDistance", &chained<&Camera::setDistance, float>)
      .GlobalFunc("setEye", &chained<&Camera::setEye, const ScriptVec3&>)
      .GlobalFunc("setCameraMode", &chained<&Camera::setCameraMode, int>)
      .GlobalFunc("toggleCameraMode", &chained<&Camera::toggleCameraMode>)
      .GlobalFunc("getPosition", &script_getPosition)
      .GlobalFunc("getUp", &script_getUp)
      .GlobalFunc("getRight", &script_getRight)
      .GlobalFunc("getDir", &script_getDir)
      .GlobalFunc("getEye", &script_getEye)
      .GlobalFunc("getTarget", &script_getTarget)
      .GlobalFunc("moveX", &chained<&Camera::moveX, float>)
      .GlobalFunc("moveY", &chained<&Camera::moveY, float>)
      .GlobalFunc("moveZ", &chained<&Camera::moveZ, float>)
      .GlobalFunc("rotate", &chained<&Camera::rotate, const ScriptVec3&>)
      .GlobalFunc("rotX", &chained<&Camera::rotX, float>)
      .GlobalFunc("rotY", &chained<&Camera::rotY, float>)
      .GlobalFunc("rotZ", &chained<&Camera::rotZ, float>)
      .GlobalFunc("addAngleX", &chained<&Camera::addAngleX, float>)
      .GlobalFunc("addAngleY", &chained<&Camera::addAngleY, float>)
      .GlobalFunc("addDistance", &chained<&Camera::addDistance, float>)
      .GlobalFunc("updateDT", &script_updateDT)
      .GlobalFunc("getMatrix", &script_getMatrix)
      .GlobalFunc("shake", &script_shake)
      .GlobalFunc("updateManual", &script_updateManual);
}

}  // namespace Thornwick
