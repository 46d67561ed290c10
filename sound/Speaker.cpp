// A speaker leaves the engine and the system on detach and again on
// destruction; both steps do nothing the second time, and nothing for a
// speaker that never joined.
#include "sound/Speaker.h"

#include "objects/DataNode.h"
#include "objects/Factory.h"
#include "objects/Object.h"
#include "sound/Sound.h"

namespace Thornwick {

Speaker::~Speaker() { leave(); }

void Speaker::attach() {
  if (Sound::instance) Sound::instance->registerSpeaker(*this);
}

void Speaker::detach() { leave(); }

void Speaker::leave() {
  audio::SoundEngine& engine = soundEngine();
  if (registered != audio::kNoObject && engine.isInitialised()) engine.unregisterObject(registered);
  registered = audio::kNoObject;
  if (Sound::instance) Sound::instance->removeSpeaker(*this);
}

void Speaker::copyFrom(const Component& source) { direction = static_cast<const Speaker&>(source).direction; }

void Speaker::serialize(DataNode& node, bool reading) {
  if (reading) {
    if (const Vec3* v = node.find<Vec3>("direction")) direction = *v;
    return;
  }
  node.addChild("Speaker").add<Vec3>("direction", direction);
}

void installSound() {
  Factory::speakerSupport = {&Speaker::create, &componentTypeId<Speaker>};
  installCameraListener();
}

}  // namespace Thornwick
