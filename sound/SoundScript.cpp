// The script classes "Sound" (with "gSound") and "Speaker". The script
// passes object ids; the engine is given their game objects (id + 2).
// "Speaker" has no methods of its own: scripts get a speaker from the
// Factory's "getSpeaker" and may only hold it or compare it with null; a
// deleted one answers "the object is not a class instance".
#include "objects/Factory.h"
#include "script/ScriptVec.h"
#include "sound/Sound.h"
#include "sound/Speaker.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {
namespace {

audio::Vector toAudio(const ScriptVec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

void Sound::postTrigger(const std::string& trigger, int objectId) {
  Factory* factory = Factory::instance;
  bool live = factory && factory->getObjectByID(objectId);
  soundEngine().postTrigger(trigger, live ? soundObjectOf(objectId) : audio::kNoObject);
}

int Sound::setListenerPosition(const ScriptVec3& position, const ScriptVec3& front, const ScriptVec3& top) {
  return int(soundEngine().setListenerPosition({toAudio(front), toAudio(top), toAudio(position)}, 0));
}

void Sound::bindScript() {
  HSQUIRRELVM vm = bind::defaultVM();
  if (!vm) return;  // no script machine (tests of the system alone)
  bind::Class<Sound, bind::NoConstructor>(vm, "Sound")
      .Func("ForceReRender", &Sound::forceReRender)
      .Func("LoadBank", &Sound::loadBank)
      .Func("UnloadBank", &Sound::unloadBank)
      .Func("PostEvent", &Sound::postEvent)
      .Func("PostGlobalEvent", &Sound::postGlobalEvent)
      .Func("GetPlayPosition", &Sound::getPlayPosition)
      .Func("SetState", &Sound::setState)
      .Func("SetSwitch", &Sound::setSwitch)
      .Func("PostTrigger", &Sound::postTrigger)
      .Func("SetListenerPosition", &Sound::setListenerPosition);
  bind::Class<Speaker, bind::NoConstructor>(vm, "Speaker");
  bind::RootTable(vm).SetInstance(("g" + getName()).c_str(), this);
}

}  // namespace Thornwick
