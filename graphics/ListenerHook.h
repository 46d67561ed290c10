#pragma once
// Where the camera puts the audio listener on "setPosition": its front, its
// top and its position. The sound library sits above graphics in the build,
// so it fills this hook when it is installed; while the hook is empty the
// camera places no listener.
#include "core/math/Vector.h"

namespace Thornwick {

inline void (*placeAudioListener)(const Vec3& front, const Vec3& top, const Vec3& position) = nullptr;

}  // namespace Thornwick
