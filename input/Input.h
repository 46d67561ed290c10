#pragma once
// The input system: the view layer's second system (after the window). It
// turns keyboard and mouse window messages, the cursor and the pad into one
// state per key name (InputState), sends the bound actions, drives the pad's
// motors from the vibration envelopes (telling the engine as "Vibration"),
// and gives the input focus to whoever claims it (the developer console).
//
// Every message of a frame has set its key state (translateWindowMessage,
// called by the window procedure) before `update` runs in that frame; update
// then polls, dispatches and ages the states, key by key in name order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/IListener.h"
#include "core/ISystem.h"
#include "core/ListenerHandle.h"
#include "core/math/Vector.h"
#include "input/Vibration.h"
#include "platform/window/Messages.h"

namespace Thornwick {

class RawStore;
namespace win {
class InputPlatform;
}
namespace pad {
class XInput;
}

// Called by the window procedure for the keyboard and mouse messages; lParam
// is not used.
void translateWindowMessage(win::Message message, win::WParam wParam);

// Gameplay's rumble: an envelope of `duration` seconds starting `delay`
// seconds from now, rising over attackFraction of it and falling over
// releaseFraction, of strength 0 to 1; a source other than (0, 0, 0) places
// it in the world. Nothing happens without an initialised input system or
// while its vibration is paused.
void addVibration(const Vec3& source, float strength, float duration, float delay,
                  float attackFraction, float releaseFraction);

class Input : public ISystem, public IListener {
 public:
  // On the platform's real cursor, Alt key and pad.
  Input();
  // On the given platform, which must outlive the system (tests pass a
  // fake), without a pad.
  explicit Input(win::InputPlatform& platform);
  // On the given platform and pads, which must outlive the system.
  Input(win::InputPlatform& platform, pad::XInput& pads);
  // The layer keeps a heap copy of the prototype it is given; the copy is a
  // fresh, unregistered listener on the same platform.
  Input(const Input& other) = default;
  Input& operator=(const Input&) = delete;
  ~Input() override;

  // The one initialised input system, or null before `init` and after
  // `shutdown`. Code outside the system checks it before use.
  static Input* instance();

  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;

  bool handleMessage(const std::string& name, const RawStore& args, std::uint8_t flags,
                     float sendTime) override;
  bool handleRequest(const std::string& name, const RawStore& args) override;
  // The binding commands "bind", "unbind", "unbindall" and "event".
  bool handleCommand(const std::string& command, const std::vector<std::string>& words) override;

  // Asks the window for the next mouse-leave notification.
  void trackMouseEvents();

  ListenerHandle inputFocusHolder() const { return focusHolder; }

  // The script methods of "Input". Reset empties the vibration queue, lifts
  // a pause and stops the motors at the next update; pause refuses new
  // envelopes; unpause pushes the queued ones back by the paused time.
  void vibrateReset();
  void vibratePause();
  void vibrateUnpause();

  const VibrationQueue& vibrationQueue() const { return vibrations; }

 protected:
  // Sends the key's bound actions; runs for every key of the table, in name
  // order, right before that key is aged.
  virtual void dispatchKeyActions(const std::string& key);

 private:
  void pollAlt();
  void updateMouse();
  // Reads pad 0 into its keys and values after updating vibration.
  void pollGamepad();
  // Drives the motors from the queue and tells the engine ("Vibration").
  void updateVibration();
  void registerScriptClass();

  friend void addVibration(const Vec3&, float, float, float, float, float);

  win::InputPlatform* platform;
  pad::XInput* pad;
  ListenerHandle focusHolder = 0;
  std::uint32_t lastPacket = 0;  // the pad packet last read
  VibrationQueue vibrations;
};

}  // namespace Thornwick
