#pragma once
// Camera: the one view of the 3D scene. The graphics system makes it with
// the device, copies its view for the shaders at the start of each frame and
// then runs Camera::updateManual, so whatever the camera script changes in a
// frame shows in the next frame's view.
//
// Camera scripts are files under "./assets/script/" that fill the root
// table "camera" with "update" (called every frame with the camera and the
// frame step) and optionally "setup" (called once, with the camera, when the
// script becomes current). The camera keeps the script in use and the one
// before it, so that a switch to a script that does not compile, or that has
// no camera.update, falls back to the one that ran before.
//
// What it keeps true:
// - The view is rebuilt only by updateView, which the setters ask for
//   through `dirty`; the shake and the decay of the eye offset move the eye
//   without asking, so they show when something else makes the view dirty.
// - Only "setPosition" places the audio listener, with the facing the
//   camera had before the move.
// - The script methods that change the camera hand the script a copy of the
//   camera as it then is; calls on that returned value change the copy.
//   Scripts written for the engine rely on the camera they were given, not
//   on the returned value.
#include <cstdint>
#include <string>

#include "core/IListener.h"
#include "core/math/Matrix4.h"
#include "graphics/ListenerHook.h"
#include "squirrel/bind/Function.h"
#include "squirrel/bind/Live.h"
#include "squirrel/bind/Script.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class Camera : public IListener, public bind::Tracked {
 public:
  Camera();

  // The camera takes no messages, commands or requests.
  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;

  // Placement back to its start: looking down -z from the origin, distance
  // 150, the view the identity. Mode, scripts, dt and shake stay.
  void reset();
  // Rebuilds the view for the mode (1: from position + eye offset to the
  // target; 3: from a point on the sphere of radius `distance` around
  // position + eye offset, by yaw and pitch, to the target; 0: from position
  // + eye offset to that sphere point itself); any other mode keeps the view.
  void updateView();

  // Makes "./assets/script/" + file the camera script (see the top).
  void switchScript(const std::string& file);
  // Back to the script before the current one (none when there was none).
  void revertScript();
  // No camera script at all.
  void disableScript();
  // Once a frame, after `dt` is written: the script's update, then the
  // shake or the decay of the eye offset.
  void updateManual();
  // Shakes the eye for `seconds` from this frame on; replaces a running shake.
  void shake(float magnitude, float seconds);

  void setPosition(const Vec3& v);
  void setTarget(const Vec3& v);
  void setDistance(float d);
  void setEye(const Vec3& v);
  void setCameraMode(int m);
  void toggleCameraMode();
  void moveX(float a);
  void moveY(float a);
  void moveZ(float a);
  void rotate(const Vec3& v);
  void rotX(float a);
  void rotY(float a);
  void rotZ(float a);
  void addAngleX(float a);
  void addAngleY(float a);
  void addDistance(float a);
  // The view, rebuilt first when it is dirty.
  const Matrix4& getMatrix();

  // The script class "Camera" (no script constructor).
  static void bindScript(HSQUIRRELVM vm);

  bind::Script currentScript;
  bind::Function currentUpdate;
  bind::Script previousScript;
  bind::Function previousUpdate;
  Matrix4 view = Matrix4::identity();
  int mode = 1;
  bool dirty = false;
  float dt = 0;
  Vec3 direction{0, 0, -1};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
  Vec3 eyeOffset;
  Vec3 target{0, 0, -1};
  float yaw = 0;
  float pitch = 0;
  float distance = 150;
  Vec3 position;
  bool shaking = false;
  float shakeDuration = 0;
  float shakeMagnitude = 0;
  uint32_t shakeStartFrame = 0;

 private:
  void runClear();
};

}  // namespace Thornwick
