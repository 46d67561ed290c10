// The audio listener follows the camera: the camera calls this through the
// hook in graphics/ListenerHook.h, which installSound fills, whenever a
// script places it ("setPosition"). The sound engine's answer is not looked
// at; before the engine starts there is no listener to place.
#include "graphics/ListenerHook.h"
#include "sound/Sound.h"
#include "sound/Speaker.h"

namespace Thornwick {
namespace {

audio::Vector toAudio(const Vec3& v) { return {v.x, v.y, v.z}; }

void placeListener(const Vec3& front, const Vec3& top, const Vec3& position) {
  audio::SoundEngine& engine = soundEngine();
  if (engine.isInitialised()) engine.setListenerPosition({toAudio(front), toAudio(top), toAudio(position)}, 0);
}

}  // namespace

void installCameraListener() { placeAudioListener = &placeListener; }

}  // namespace Thornwick
