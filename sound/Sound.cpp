// The order of init and shut-down is fixed: the instance is set first so that
// speakers attached by anything init triggers find the system, and cleared
// first on the way out so that nothing reaches an engine being stopped.
#include "sound/Sound.h"

#include <algorithm>

#include "core/FatalError.h"
#include "objects/Object.h"
#include "platform/os/Debug.h"
#include "sound/Speaker.h"

namespace Thornwick {

audio::SoundEngine& soundEngine() {
  // Lives for the whole process, like the file lookup it keeps.
  static audio::SoundEngine engine;
  return engine;
}

audio::PlayingId postSoundEvent(const std::string& name, audio::GameObjectId object, std::uint32_t flags) {
  audio::SoundEngine& engine = soundEngine();
  const audio::PlayingId id = engine.postEvent(name, object, flags);
  if (id == audio::kInvalidPlayingId && engine.isInitialised() && !engine.hasEvent(name))
    os::debugOutputOnce("Sound: " + engine.lastError() + "; posting it plays nothing\n");
  return id;
}

namespace {

// The device when one opens; without one the game runs silent, and says so
// once.
std::unique_ptr<audio::Output> deviceOutput() {
  std::string why;
  if (auto device = audio::makeDeviceOutput(&why)) return device;
  os::debugOutput("Sound: " + why + "; the game plays without sound\n");
  return audio::makeNullOutput();
}

audio::Vector toAudio(const Vec3& v) { return {v.x, v.y, v.z}; }

// A bank load's reason when it failed, and what it left out when it did not,
// on the debugger output.
void reportLoad(const audio::SoundEngine& engine, audio::Result loaded) {
  if (loaded != audio::Result::Success) os::debugOutput("Sound: " + engine.lastError() + "\n");
  for (const std::string& warning : engine.lastWarnings()) os::debugOutput("Sound: " + warning + "\n");
}

}  // namespace

Sound::Sound() : Sound(&deviceOutput) {}

Sound::Sound(OutputMaker make) : makeOutput(std::move(make)) {}

Sound::~Sound() {
  speakers.clear();
  if (instance == this) instance = nullptr;
}

void Sound::init() {
  instance = this;
  bindScript();
  audio::SoundEngine& engine = soundEngine();
  engine.term();  // a system started again after a shut-down starts afresh
  engine.init({kSoundFolder, kSoundLanguage}, makeOutput());
  const audio::Result loaded = engine.loadBank("Init.bnk");
  reportLoad(engine, loaded);
  if (loaded != audio::Result::Success)
    fatalError(loaded == audio::Result::InvalidFile ? kDamagedInitBankText : kMissingInitBankText);
  engine.registerObject(kGlobalSoundObject, "GLOBAL_SOUND");
}

void Sound::shutdown() {
  instance = nullptr;
  soundEngine().term();
}

void Sound::update() {
  audio::SoundEngine& engine = soundEngine();
  for (Speaker* speaker : speakers)
    if (speaker->owner)
      engine.setPosition(soundObjectOf(speaker->owner->id),
                         {toAudio(speaker->owner->position), toAudio(speaker->direction)});
  engine.renderAudio();
}

std::string Sound::getName() { return "Sound"; }

void Sound::registerSpeaker(Speaker& speaker) {
  speakers.push_back(&speaker);
  if (!speaker.owner) return;
  speaker.registered = soundObjectOf(speaker.owner->id);
  soundEngine().registerObject(speaker.registered, speaker.owner->getArchetype());
}

void Sound::removeSpeaker(Speaker& speaker) {
  speakers.erase(std::remove(speakers.begin(), speakers.end(), &speaker), speakers.end());
}

int Sound::forceReRender() { return int(soundEngine().renderAudio()); }

bool Sound::loadBank(const std::string& name) {
  audio::SoundEngine& engine = soundEngine();
  const audio::Result loaded = engine.loadBank(name);
  reportLoad(engine, loaded);
  return loaded == audio::Result::Success;
}

bool Sound::unloadBank(const std::string& name) { return soundEngine().unloadBank(name) == audio::Result::Success; }

unsigned Sound::postEvent(const std::string& name, int objectId, int flags) {
  return postSoundEvent(name, soundObjectOf(objectId), std::uint32_t(flags));
}

unsigned Sound::postGlobalEvent(const std::string& name, int flags) {
  return postSoundEvent(name, kGlobalSoundObject, std::uint32_t(flags));
}

int Sound::getPlayPosition(unsigned playingId) {
  std::int32_t ms = 0;
  soundEngine().getPlayPosition(playingId, ms);
  return ms;
}

int Sound::setState(const std::string& group, const std::string& state) {
  return int(soundEngine().setState(group, state));
}

int Sound::setSwitch(const std::string& group, const std::string& value, int objectId) {
  return int(soundEngine().setSwitch(group, value, soundObjectOf(objectId)));
}

}  // namespace Thornwick
