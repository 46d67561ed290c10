#include "graphics/MeshAnimation.h"

namespace Thornwick {

AnimationController::AnimationController(const AnimationController& source)
    : time(source.time),
      speed(source.speed),
      skeleton(source.skeleton),
      current(source.current),
      keyIndex(source.keyIndex),
      boneMatrices(source.boneMatrices),
      animations(source.animations) {}

}  // namespace Thornwick
