// The input system's frame, focus and lifetime; see Input.h.
#include "input/Input.h"

#include "core/Core.h"
#include "core/Exception.h"
#include "core/RawStore.h"
#include "input/ActionBindings.h"
#include "input/InputState.h"
#include "input/KeyNames.h"
#include "platform/window/InputPlatform.h"

namespace Thornwick {

namespace {

// Set by `init`, cleared by `shutdown` and by the destructor: whoever reaches
// the system from outside (gameplay adding a vibration, the window procedure
// re-arming tracking) finds null outside that window and does nothing.
Input* theInput = nullptr;

// A key reads 2 (pressed) or 3 (released) for exactly one update.
void age(std::int32_t& state) {
  if (state == KeyState::Pressed)
    state = KeyState::Held;
  else if (state == KeyState::Released)
    state = KeyState::Up;
}

// A movement key is pressed in every frame with movement, so it never reads
// held while the mouse moves; it is released in the first still frame.
void setMoving(std::string_view name, bool moving) {
  std::int32_t& s = inputState().key(name);
  if (moving)
    s = KeyState::Pressed;
  else if (s != KeyState::Up)
    s = KeyState::Released;
}

}  // namespace

Input::Input() : Input(win::systemInputPlatform()) {}

Input::Input(win::InputPlatform& platform) : platform(&platform) {}

Input::~Input() {
  if (theInput == this) theInput = nullptr;
}

Input* Input::instance() { return theInput; }

void Input::init() {
  platform->trackMouseEvents();
  EventHandler& events = Core::instance().eventHandler;
  events.registerListener(*this);
  events.subscribe(handle, "bind");
  events.subscribe(handle, "focus_lost");
  events.subscribe(handle, "focus_gained");
  platform->padEnable(true);
  theInput = this;
  registerScriptClass();
}

void Input::shutdown() {
  platform->padEnable(false);
  if (theInput == this) theInput = nullptr;
}

std::string Input::getName() { return "Input"; }

void Input::trackMouseEvents() { platform->trackMouseEvents(); }

void Input::update() {
  InputState& input = inputState();
  pollAlt();
  updateMouse();
  pollGamepad();
  // Each key is aged right after its own bindings ran, so a combination
  // stored under a key sees the keys that sort before it already aged. A
  // binding that reads a key not yet in the table inserts it; the map keeps
  // the walk valid, and a key inserted behind the walk is visited in turn.
  for (auto it = input.keyStates.begin(); it != input.keyStates.end(); ++it) {
    dispatchKeyActions(it->first);
    age(it->second.state);
  }
  input.wheelDelta = 0;
}

void Input::pollAlt() {
  // The Alt key-down message already set pressed; seeing the key down here
  // in the same frame makes it held, so a pressed binding on Alt fires only
  // when the poll is first to see the key. That has always been so.
  std::int32_t& alt = inputState().key(keys::KB_ALT);
  if (platform->altDown())
    alt = alt == KeyState::Up ? KeyState::Pressed : KeyState::Held;
  else if (alt != KeyState::Up)
    alt = KeyState::Released;
}

void Input::updateMouse() {
  InputState& input = inputState();
  if (input.focused) {
    win::CursorPosition cursor = platform->cursorPosition();
    input.mouseDx = cursor.x - input.mouseX;
    input.mouseDy = cursor.y - input.mouseY;
    input.mouseX = cursor.x;
    input.mouseY = cursor.y;
  } else {
    input.mouseDx = input.mouseDy = 0;
  }
  setMoving(keys::MS_MOVE_X, input.mouseDx != 0);
  setMoving(keys::MS_MOVE_Y, input.mouseDy != 0);
  setMoving(keys::MS_MOVE_XY, input.mouseDx != 0 || input.mouseDy != 0);
  setMoving(keys::MS_WHEEL, input.wheelDelta != 0);
}

void Input::pollGamepad() {
  // The pad and its vibration envelopes plug in here: vibration first, then
  // pad 0's buttons, triggers and sticks (lastPacket names the last packet
  // read).
}

void Input::dispatchKeyActions(const std::string& key) {
  Thornwick::dispatchKeyActions(key, focusHolder);
}

bool Input::handleCommand(const std::string& command, const std::vector<std::string>& words) {
  return handleBindingCommand(command, words);
}

bool Input::handleMessage(const std::string& name, const RawStore& args, std::uint8_t flags,
                          float sendTime) {
  if (name == "bind") {
    handleBindMessage(args);
    return true;
  }
  if (name == "focus_lost") {
    platform->padEnable(false);
    inputState().resetKeys();
    inputState().focused = false;
    return false;  // others see the focus messages too
  }
  if (name == "focus_gained") {
    platform->padEnable(true);
    inputState().focused = true;
    return false;
  }
  return false;
}

bool Input::handleRequest(const std::string& name, const RawStore& args) {
  if (name == "input_claim_focus") {
    // Only the developer console claims the focus, always naming itself. A
    // claim without a handle is not answered rather than ending the game
    // with the store's missing-key exception.
    ListenerHandle claimant = 0;
    try {
      claimant = args.getU32("subscriber");
    } catch (const Exception&) {
      return false;
    }
    if (Core::instance().eventHandler.listeners.isValid(claimant)) focusHolder = claimant;
    return true;
  }
  if (name == "input_release_focus") {
    focusHolder = 0;
    return true;
  }
  return false;
}

void Input::registerScriptClass() {
  // The script class "Input" (no script constructor) with "vibrateReset",
  // "vibratePause" and "vibrateUnpause", and the root-table global "gInput",
  // are registered here once the script host and its binding library exist.
}

}  // namespace Thornwick
