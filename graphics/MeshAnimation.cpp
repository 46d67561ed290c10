#include "graphics/MeshAnimation.h"

#include <algorithm>

#include "core/Core.h"

namespace Thornwick {

namespace {

constexpr float kClockStep = 0.016f;
constexpr float kFramesPerSecond = 60.0f;

VQS keyPose(const KeyFrame& key) {
  return makeVQS({key.translation[0], key.translation[1], key.translation[2]},
                 {key.rotation[0], key.rotation[1], key.rotation[2], key.rotation[3]});
}

}  // namespace

Bone* Skeleton::findBone(std::string_view name) {
  for (Bone& bone : bones)
    if (bone.name == name) return &bone;
  return nullptr;
}

AnimationController::AnimationController(const AnimationController& source)
    : time(source.time),
      speed(source.speed),
      skeleton(source.skeleton),
      current(source.current),
      keyIndex(source.keyIndex),
      boneMatrices(source.boneMatrices),
      animations(source.animations) {}

SharedPtr<Animation>* AnimationController::find(std::string_view name) {
  for (SharedPtr<Animation>& animation : animations)
    if (animation && animation->name == name) return &animation;
  return nullptr;
}

void AnimationController::update() {
  time += speed * kClockStep;
  if (blending) {
    if (blendFactor >= 1.0f) {
      // The target was looked up by this name, so this finds it again.
      if (blendTarget) changeAnimNow(blendTarget->name);
      blendFactor = 0;
      blending = false;
    } else if (blendDuration > 0) {
      const uint32_t frames = Core::instance().frameNumber - blendStartFrame;
      const float elapsed = std::min((float)frames / kFramesPerSecond, blendDuration);
      blendFactor = 1.0f - (blendDuration - elapsed) / blendDuration;
    }
  }
  // Checked every update, a blend's final switch included.
  if (current && time > current->length) {
    if (changePending) {
      changePending = false;
      current = requested;
    }
    std::fill(keyIndex.begin(), keyIndex.end(), 0u);
    time = 0;
  }
}

void AnimationController::poseBone(size_t bone, VQS& pose) {
  const std::vector<KeyFrame>& track = current->tracks[bone];
  const uint32_t last = (uint32_t)track.size() - 1;
  uint32_t k = std::min(keyIndex[bone], last);
  // The search resumes where last frame's ended and only moves forward. A
  // blend keeps the key pair it started from (time runs on, so the pose
  // may overshoot that pair's second key until the blend ends).
  if (!blending)
    while (k < last && time > track[k + 1].time) ++k;
  if (k == last) {
    pose = keyPose(track[last]);
    keyIndex[bone] = 0;
  } else {
    // Two keys at one time (the reader refuses falling times) hold the
    // later one: dividing by their zero span would give a pose of NaN.
    const float span = track[k + 1].time - track[k].time;
    if (span > 0)
      interpolateVQS(keyPose(track[k + 1]), keyPose(track[k]), pose, (time - track[k].time) / span);
    else
      pose = keyPose(track[k + 1]);
    keyIndex[bone] = k;
  }
  if (blending && blendTarget) {
    const VQS from = pose;
    interpolateVQS(keyPose(blendTarget->tracks[bone].front()), from, pose, blendFactor);
  }
}

void AnimationController::computeBoneMatrices() {
  if (!skeleton || !current) return;
  const size_t count = std::min({skeleton->bones.size(), current->tracks.size(), boneMatrices.size(), keyIndex.size()});
  for (size_t i = 0; i < count; ++i) {
    VQS pose;
    poseBone(i, pose);
    Matrix4 local = quatToMatrix4(pose.rotation);
    local(3, 0) = pose.translation.x;
    local(3, 1) = pose.translation.y;
    local(3, 2) = pose.translation.z;
    local(3, 3) = 1.0f;
    const int32_t parent = skeleton->bones[i].parent;
    if (parent < 0 || (size_t)parent >= boneMatrices.size())
      boneMatrices[i] = local;
    else
      matrix4Multiply(boneMatrices[i], local, boneMatrices[parent]);
  }
}

void AnimationController::changeAnim(std::string_view name) {
  SharedPtr<Animation>* found = find(name);
  if (!found) return;
  requested = *found;
  changePending = true;
}

void AnimationController::changeAnimNow(std::string_view name) {
  SharedPtr<Animation>* found = find(name);
  if (!found) return;
  current = *found;
  requested = current;
  time = 0;
  std::fill(keyIndex.begin(), keyIndex.end(), 0u);
}

void AnimationController::blendToAnim(std::string_view name, float seconds) {
  SharedPtr<Animation>* found = find(name);
  // With no target named and none from an earlier blend there is nothing to
  // blend toward.
  if (!found && !blendTarget) return;
  if (!(seconds > 0)) {
    // A blend over no time is a switch; counted as a blend it would never
    // reach its end (the factor is a share of the duration).
    if (!found) return;
    blendTarget = *found;
    changeAnimNow(name);
    blending = false;
    blendFactor = 0;
    return;
  }
  blendDuration = seconds;
  blending = true;
  if (found) blendTarget = *found;
  blendStartFrame = Core::instance().frameNumber;
}

}  // namespace Thornwick
