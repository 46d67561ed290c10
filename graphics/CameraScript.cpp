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

Camera script_switchScript(Camera* c, const std::string& file) {
  c->switchScript(file);
  return *c;
}
Camera script_disableScript(Camera* c) {
  c->disableScript();
  return *c;
}
Camera script_setPosition(Camera* c, const ScriptVec3& v) {
  c->setPosition(v);
  return *c;
}
Camera script_setTarget(Camera* c, const ScriptVec3& v) {
  c->setTarget(v);
  return *c;
}
Camera script_setDistance(Camera* c, float d) {
  c->setDistance(d);
  return *c;
}
Camera script_setEye(Camera* c, const ScriptVec3& v) {
  c->setEye(v);
  return *c;
}
Camera script_setCameraMode(Camera* c, int m) {
  c->setCameraMode(m);
  return *c;
}
Camera script_toggleCameraMode(Camera* c) {
  c->toggleCameraMode();
  return *c;
}
ScriptVec3 script_getPosition(Camera* c) { return c->position; }
ScriptVec3 script_getUp(Camera* c) { return c->up; }
ScriptVec3 script_getRight(Camera* c) { return c->right; }
ScriptVec3 script_getDir(Camera* c) { return c->direction; }
ScriptVec3 script_getEye(Camera* c) { return c->eyeOffset; }
ScriptVec3 script_getTarget(Camera* c) { return c->target; }
Camera script_moveX(Camera* c, float a) {
  c->moveX(a);
  return *c;
}
Camera script_moveY(Camera* c, float a) {
  c->moveY(a);
  return *c;
}
Camera script_moveZ(Camera* c, float a) {
  c->moveZ(a);
  return *c;
}
Camera script_rotate(Camera* c, const ScriptVec3& v) {
  c->rotate(v);
  return *c;
}
Camera script_rotX(Camera* c, float a) {
  c->rotX(a);
  return *c;
}
Camera script_rotY(Camera* c, float a) {
  c->rotY(a);
  return *c;
}
Camera script_rotZ(Camera* c, float a) {
  c->rotZ(a);
  return *c;
}
Camera script_addAngleX(Camera* c, float a) {
  c->addAngleX(a);
  return *c;
}
Camera script_addAngleY(Camera* c, float a) {
  c->addAngleY(a);
  return *c;
}
Camera script_addDistance(Camera* c, float a) {
  c->addDistance(a);
  return *c;
}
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
      .GlobalFunc("switchScript", &script_switchScript)
      .GlobalFunc("disableScript", &script_disableScript)
      .GlobalFunc("setPosition", &script_setPosition)
      .GlobalFunc("setTarget", &script_setTarget)
      .GlobalFunc("setDistance", &script_setDistance)
      .GlobalFunc("setEye", &script_setEye)
      .GlobalFunc("setCameraMode", &script_setCameraMode)
      .GlobalFunc("toggleCameraMode", &script_toggleCameraMode)
      .GlobalFunc("getPosition", &script_getPosition)
      .GlobalFunc("getUp", &script_getUp)
      .GlobalFunc("getRight", &script_getRight)
      .GlobalFunc("getDir", &script_getDir)
      .GlobalFunc("getEye", &script_getEye)
      .GlobalFunc("getTarget", &script_getTarget)
      .GlobalFunc("moveX", &script_moveX)
      .GlobalFunc("moveY", &script_moveY)
      .GlobalFunc("moveZ", &script_moveZ)
      .GlobalFunc("rotate", &script_rotate)
      .GlobalFunc("rotX", &script_rotX)
      .GlobalFunc("rotY", &script_rotY)
      .GlobalFunc("rotZ", &script_rotZ)
      .GlobalFunc("addAngleX", &script_addAngleX)
      .GlobalFunc("addAngleY", &script_addAngleY)
      .GlobalFunc("addDistance", &script_addDistance)
      .GlobalFunc("updateDT", &script_updateDT)
      .GlobalFunc("getMatrix", &script_getMatrix)
      .GlobalFunc("shake", &script_shake)
      .GlobalFunc("updateManual", &script_updateManual);
}

}  // namespace Thornwick
