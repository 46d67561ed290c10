#pragma once
// The process-wide input record: one state per key name, and the axis values
// that go with every bound action.
//
// Keys live in an ordered map keyed by name, so a walk over it runs in
// byte-wise name order ("INPUT_CTRL_..." < "INPUT_KB_..." < "INPUT_MS_..." <
// "INPUT_STICK_..."), and an entry inserted while a walk is under way (a
// binding reading a key it never saw) invalidates no iterator. An entry is
// created, up, the first time anything reads or writes that key; only
// `resetKeys` removes entries.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Thornwick {

struct KeyState {
  enum : std::int32_t { Up = 0, Held = 1, Pressed = 2, Released = 3 };
  std::int32_t state = Up;
};

struct InputState {
  std::map<std::string, KeyState, std::less<>> keyStates;

  // Cursor position in screen pixels, and its movement since the previous
  // update (current minus previous).
  std::int32_t mouseX = 0, mouseY = 0, mouseDx = 0, mouseDy = 0;
  // The last wheel message of the frame, in multiples of 120 per notch.
  std::int16_t wheelDelta = 0;
  // Pad values, 0 to 1 for the triggers; deltas are previous minus current.
  float ltrigger = 0, rtrigger = 0, ltriggerD = 0, rtriggerD = 0;
  float lstickX = 0, lstickY = 0, rstickX = 0, rstickY = 0;
  float lstickDx = 0, lstickDy = 0, rstickDx = 0, rstickDy = 0;

  bool trackingArmed = false;  // mouse-leave tracking is armed
  bool focused = true;         // the window has the keyboard focus

  // The key's state, its entry created up when it has none.
  std::int32_t& key(std::string_view name);

  // What losing the window focus forgets: every key entry, the wheel, the
  // mouse position and deltas, the triggers and their deltas, and the
  // tracking. The sticks keep their values, as they always have.
  void resetKeys();
};

// The one record, built on first use and destroyed at exit. Only the input
// subsystem reads or writes it.
InputState& inputState();

}  // namespace Thornwick
