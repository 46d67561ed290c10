// The process-wide input record; see InputState.h.
#include "input/InputState.h"

namespace Thornwick {

std::int32_t& InputState::key(std::string_view name) {
  auto it = keyStates.lower_bound(name);
  if (it == keyStates.end() || it->first != name)
    it = keyStates.emplace_hint(it, std::string(name), KeyState{});
  return it->second.state;
}

void InputState::resetKeys() {
  keyStates.clear();
  wheelDelta = 0;
  mouseX = mouseY = mouseDx = mouseDy = 0;
  ltrigger = rtrigger = ltriggerD = rtriggerD = 0;
  trackingArmed = false;
}

InputState& inputState() {
  // A function-local static: whatever static initialiser touches input first
  // finds it built.
  static InputState state;
  return state;
}

}  // namespace Thornwick
