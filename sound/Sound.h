#pragma once
// The sound system: the view layer's fourth system. It starts and stops the
// process-wide sound engine (soundEngine()), loads "Init.bnk" (the program
// cannot go on without it), keeps game object 2 "GLOBAL_SOUND" for sounds of
// no object, places every speaker's object once per frame (paused or not)
// and renders audio. Scripts reach it as "gSound" (class "Sound").
//
// A game object's sound-engine id is its object id + 2; -1 is no object.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "platform/audio/SoundEngine.h"

namespace Thornwick {

class Speaker;
struct ScriptVec3;

constexpr audio::GameObjectId gameObjectIdOffset = 2;
constexpr audio::GameObjectId kGlobalSoundObject = 2;
constexpr const char* kSoundFolder = "assets\\sound\\";
constexpr const char* kSoundLanguage = "English(US)";
// The box for an "Init.bnk" that is not there or cannot be read.
constexpr const char* kMissingInitBankText =
    "Missing Sound Bank Initialization file, can not proceed loading audio engine!";
// The box for one that is there but is no bank the engine can read.
constexpr const char* kDamagedInitBankText =
    "Damaged Sound Bank Initialization file assets\\sound\\Init.bnk, can not proceed loading audio engine!";

// The engine every caller shares (the sound system, the menus, the camera).
audio::SoundEngine& soundEngine();

// Posts on the shared engine, as the scripts, the fight and the menus do. An
// event that no loaded bank has (a bank cut short, a misspelt name) is said
// once on the debugger output; a post that only finds no free voice is not.
audio::PlayingId postSoundEvent(const std::string& name, audio::GameObjectId object, std::uint32_t flags);

// The sound-engine game object of an object id.
inline audio::GameObjectId soundObjectOf(int objectId) {
  return audio::GameObjectId(std::int64_t(objectId) + std::int64_t(gameObjectIdOffset));
}

class Sound : public ISystem {
 public:
  using OutputMaker = std::function<std::unique_ptr<audio::Output>()>;
  // On the device's output (null while there is none).
  Sound();
  // On the outputs `make` gives, one per init (tests pass a recorder).
  explicit Sound(OutputMaker make);
  Sound(const Sound&) = default;
  Sound& operator=(const Sound&) = delete;
  // Forgets the speakers without touching them.
  ~Sound() override;

  // The initialised system, or null before init and from shut-down on.
  static inline Sound* instance = nullptr;

  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;

  // Adds the speaker and registers its object (id + 2, archetype name).
  void registerSpeaker(Speaker& speaker);
  void removeSpeaker(Speaker& speaker);

  // The script class "Sound" and the root-table slot "gSound".
  void bindScript();

  // The methods of "Sound".
  int forceReRender();
  bool loadBank(const std::string& name);
  bool unloadBank(const std::string& name);
  unsigned postEvent(const std::string& name, int objectId, int flags);
  unsigned postGlobalEvent(const std::string& name, int flags);
  int getPlayPosition(unsigned playingId);
  int setState(const std::string& group, const std::string& state);
  int setSwitch(const std::string& group, const std::string& value, int objectId);
  void postTrigger(const std::string& trigger, int objectId);
  int setListenerPosition(const ScriptVec3& position, const ScriptVec3& front, const ScriptVec3& top);

  std::vector<Speaker*> speakers;  // in attach order, not owned

 private:
  OutputMaker makeOutput;
};

}  // namespace Thornwick
