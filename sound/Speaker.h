#pragma once
// Speaker: the component that makes its object an emitter. While attached,
// the sound system places its object's game object (object id + 2) at the
// object's position, facing `direction`, every frame.
#include <string>

#include "core/math/Vector.h"
#include "objects/Component.h"
#include "platform/audio/SoundEngine.h"

namespace Thornwick {

class Speaker : public Component {
 public:
  Speaker() = default;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;
  // Leaves the sound engine and the sound system, attached or not.
  ~Speaker() override;

  static Component* create() { return new Speaker; }

  void attach() override;
  void detach() override;
  std::string getTypeName() const override { return "Speaker"; }
  int getTypeID() const override { return componentTypeId<Speaker>(); }
  void copyFrom(const Component& source) override;
  // Node "Speaker": vec3 "direction".
  void serialize(DataNode& node, bool reading) override;

  Vec3 direction{0, 0, 0};
  static inline int typeId = 0;

 private:
  friend class Sound;
  void leave();
  // The game object this speaker registered, if any. An archetype's speaker
  // never attaches, and archetypes have object id 0, whose game object is
  // GLOBAL_SOUND's: leaving unregisters only what attaching registered.
  audio::GameObjectId registered = audio::kNoObject;
};

// Gives the factory its "Speaker" creator and the camera its listener.
void installSound();
// The camera's listener placement alone (graphics/ListenerHook.h).
void installCameraListener();

}  // namespace Thornwick
