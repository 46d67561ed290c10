/*
 * Holds the camera's basis, orbit angles and offsets, builds a view matrix from them on demand,
 * and lets a Squirrel script drive it each frame. Setters only mark the view dirty, and getMatrix
 * rebuilds it through updateView. switchScript loads a file's camera.update and runs its setup,
 * keeping the previous script so a failed load can put it back. updateManual runs that update once
 * per frame, then applies the shake or decays the eye offset.
 */
#include "graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include "core/Core.h"
#include "core/Random.h"
#include "graphics/Basis.h"
#include "platform/os/Debug.h"
#include "squirrel/bind/Table.h"

namespace Thornwick {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPitchLimit = 0.95f * kHalfPi;
constexpr float kMinDistance = 5.0f;
// When not shaking, the eye offset is multiplied by this each frame, so after 60 frames it keeps
// about 0.3 of its length.
constexpr float kEyeDecay = 0.98f;
constexpr float kShakeStep = 15.0f;
constexpr float kFramesPerSecond = 60.0f;
const std::string kScriptFolder = "./assets/script/";

void report(const std::string& path, const std::string& why) {
  os::debugOutput("Camera script \"" + path + "\" not used: " + why + "; the camera keeps the script it had\n");
}

}  // namespace

Camera::Camera() {
  reset();
  updateView();
}

bool Camera::handleMessage(const std::string&, const RawStore&, uint8_t, float) { return false; }

// Leaves mode, dt and the shake state as they were; the view becomes identity and is marked clean,
// so it is not rebuilt until a setter runs.
void Camera::reset() {
  direction = {0, 0, -1};
  right = {1, 0, 0};
  up = {0, 1, 0};
  eyeOffset = {};
  target = {0, 0, -1};
  yaw = 0;
  pitch = 0;
  distance = 150;
  position = {};
  view = Matrix4::identity();
  dirty = false;
}

void Camera::updateView() {
  dirty = false;
  // The orbit offset is yaw about y and pitch up from the horizontal, scaled by distance: yaw 0,
  // pitch 0 and distance 150 give (0, 0, 150).
  const Vec3 s = Vec3{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)} * distance;
  const Vec3 eye = position + eyeOffset;
  // Mode 1 looks from the eye at target, and mode 3 orbits at the eye plus the offset, looking at
  // target. Mode 0 passes the offset itself where the others pass target, and any other mode keeps
  // the previous matrix.
  switch (mode) {
    case 1: view = lookAt(eye, up, target); break;
    case 3: view = lookAt(eye + s, up, target); break;
    case 0: view = lookAt(eye, up, s); break;
    default: break;
  }
}

void Camera::runClear() {
  HSQUIRRELVM vm = bind::defaultVM();
  if (!vm) return;
  // As the script host runs a text: compile errors and run-time errors are
  // printed by the machine's handlers and go no further.
  bind::runClosure(vm, bind::compileText(vm, "camera.clear();", "", /*printErrors=*/true));
}

void Camera::switchScript(const std::string& file) {
  // The state is reset and camera.clear() runs before the new file compiles. So even when the load
  // fails and the old script comes back, position, angles and offsets are at their defaults.
  reset();
  previousScript = currentScript;
  previousUpdate = currentUpdate;
  currentScript.Release();
  currentUpdate.Release();
  runClear();

  const std::string path = kScriptFolder + file;
  HSQUIRRELVM vm = bind::defaultVM();
  bind::Script script(vm);
  try {
    if (!vm) throw bind::Exception("no script machine");
    script.CompileFile(path);
  } catch (const bind::Exception&) {
    report(path, "it does not compile");
    revertScript();
    return;
  }
  script.Run();  // a run-time error is printed; the table may still be filled
  currentScript = script;

  // The update is read from the root slot "camera" after the file has run, so the file must set
  // camera.update itself. When it is missing, revertScript overwrites the script just stored with
  // the previous one.
  const bind::Object table = bind::RootTable(vm).GetSlot("camera");
  bind::Function update(table, "update");
  if (update.IsNull()) {
    report(path, "it has no camera.update");
    revertScript();
    return;
  }
  currentUpdate = update;
  bind::Function setup(table, "setup");
  if (!setup.IsNull()) setup.Execute(this);
}

// Empties previous, so a second revert in a row leaves no script at all.
void Camera::revertScript() {
  currentUpdate = previousUpdate;
  currentScript = previousScript;
  previousUpdate.Release();
  previousScript.Release();
  runClear();
}

void Camera::disableScript() {
  revertScript();
  currentUpdate.Release();
  currentScript.Release();
}

void Camera::updateManual() {
  if (!currentUpdate.IsNull()) {
    // A copy: the script may switch scripts from inside its update.
    const bind::Function update = currentUpdate;
    update.Execute(this, dt);
  }
  if (!shaking) {
    eyeOffset = eyeOffset * kEyeDecay;
    return;
  }
  // For example, shake(1, 0.5) at frame 100 stops at frame 130, when 30 / 60 reaches 0.5; that
  // frame adds no step.
  const float elapsed = static_cast<float>(Core::instance().frameNumber - shakeStartFrame) / kFramesPerSecond;
  if (elapsed >= shakeDuration) {
    shaking = false;
    shakeMagnitude = 0;
    shakeDuration = 0;
    return;
  }
  Vec3 step;
  // Each frame adds one step along up, down, left or right of the camera's own basis. The clamp
  // then keeps the offset from going below zero in world y.
  switch (nextRandom() % 4) {
    case 0: step = up; break;
    case 1: step = up * -1.0f; break;
    case 2: step = right * -1.0f; break;
    default: step = right; break;
  }
  eyeOffset = eyeOffset + step * (kShakeStep * shakeMagnitude);
  eyeOffset.y = std::max(eyeOffset.y, 0.0f);
}

// A new shake replaces one in progress and restarts its clock at the current frame.
void Camera::shake(float magnitude, float seconds) {
  shakeDuration = seconds;
  shakeMagnitude = magnitude;
  shaking = true;
  shakeStartFrame = Core::instance().frameNumber;
}

void Camera::setPosition(const Vec3& v) {
  // The listener gets the new position with the current direction and up; it is skipped when no
  // callback is set.
  if (placeAudioListener) placeAudioListener(direction, up, v);
  position = v;
  dirty = true;
}

void Camera::setTarget(const Vec3& v) {
  target = v;
  dirty = true;
}

void Camera::setDistance(float d) {
  distance = d;
  dirty = true;
}

void Camera::setEye(const Vec3& v) {
  eyeOffset = v;
  dirty = true;
}

void Camera::setCameraMode(int m) {
  mode = m;
  dirty = true;
}

void Camera::toggleCameraMode() {
  // Only mode 3 becomes 1; every other mode, 0 included, becomes 3.
  mode = mode == 3 ? 1 : 3;
  dirty = true;
}

void Camera::moveX(float a) {
  eyeOffset = eyeOffset + right * (dt * a);
  dirty = true;
}

void Camera::moveY(float a) {
  eyeOffset = eyeOffset + up * (dt * a);
  dirty = true;
}

void Camera::moveZ(float a) {
  eyeOffset = eyeOffset + direction * (dt * a);
  dirty = true;
}

// Each of rotX, rotY and rotZ scales by dt again: rotate turns by dt x dt
// times the angles, which the game's camera scripts are tuned to.
void Camera::rotate(const Vec3& v) {
  rotX(v.x * dt);
  rotY(v.y * dt);
  rotZ(v.z * dt);
}

void Camera::rotX(float a) {
  // Turns up and direction about right and leaves right as it is; a zero right vector turns
  // nothing.
  turnAbout(right, dt * a, up, direction);
  dirty = true;
}

void Camera::rotY(float a) {
  turnAbout(up, dt * a, right, direction);
  dirty = true;
}

void Camera::rotZ(float a) {
  turnAbout(direction, dt * a, up, right);
  dirty = true;
}

void Camera::addAngleX(float a) {
  yaw += a;
  dirty = true;
}

// A step past the limit is refused whole, not clamped to the limit.
void Camera::addAngleY(float a) {
  // With pitch 1.4, a step of 0.1 would reach 1.5, past the limit of about 1.492, so pitch stays
  // 1.4.
  if (std::fabs(pitch + a) > kPitchLimit) return;
  pitch += a;
  dirty = true;
}

void Camera::addDistance(float a) {
  // The distance has a floor of 5: distance 8 with a of -10 becomes 5.
  distance = std::max(distance + a, kMinDistance);
  dirty = true;
}

const Matrix4& Camera::getMatrix() {
  if (dirty) updateView();
  return view;
}

}  // namespace Thornwick
