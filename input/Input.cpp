// The input system's frame, focus and lifetime; see Input.h.
#include "input/Input.h"

#include "core/Core.h"
#include "core/Exception.h"
#include "core/RawStore.h"
#include "input/ActionBindings.h"
#include "input/Gamepad.h"
#include "input/InputState.h"
#include "input/KeyNames.h"
#include "objects/Object.h"
#include "platform/pad/XInput.h"
#include "platform/window/InputPlatform.h"
#include "script/ScriptGlobal.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {

namespace {

// Set by `init`, cleared by `shutdown` and by the destructor: whoever reaches
// the system from outside (gameplay adding a vibration, the window procedure
// re-arming tracking) finds null outside that window and does nothing.
Input* theInput = nullptr;

// The system "gInput" names, if any.
Input* published = nullptr;

float now() { return static_cast<float>(Core::instance().timer.getElapsedTime()); }

// Where the first player stands; the origin without one.
Vec3 playerPosition() {
  if (ScriptGlobal* g = ScriptGlobal::getInstance())
    if (Object* player = g->getPlayer1()) return player->position;
  return {};
}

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

Input::Input() : Input(win::systemInputPlatform(), pad::systemPad()) {}

Input::Input(win::InputPlatform& platform) : Input(platform, pad::noPad()) {}

Input::Input(win::InputPlatform& platform, pad::XInput& pads) : platform(&platform), pad(&pads) {}

Input::~Input() {
  if (theInput == this) theInput = nullptr;
  if (published == this) {
    published = nullptr;
    if (HSQUIRRELVM vm = bind::defaultVM()) bind::RootTable(vm).SetValue("gInput", nullptr);
  }
}

void addVibration(const Vec3& source, float strength, float duration, float delay,
                  float attackFraction, float releaseFraction) {
  if (!theInput) return;
  theInput->vibrations.add(now(), source, strength, duration, delay, attackFraction,
                           releaseFraction);
}

Input* Input::instance() { return theInput; }

void Input::init() {
  platform->trackMouseEvents();
  EventHandler& events = Core::instance().eventHandler;
  events.registerListener(*this);
  events.subscribe(handle, "bind");
  events.subscribe(handle, "focus_lost");
  events.subscribe(handle, "focus_gained");
  pad->enable(true);
  vibrations.clearPause();
  theInput = this;
  registerScriptClass();
}

void Input::shutdown() {
  pad->enable(false);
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
  // Without the keyboard the poll reads nothing: the window layer lets go of
  // every key when the keyboard goes, and Alt's release, like any key's
  // release after the switch, belongs to the window that has it now.
  if (!platform->keyboardFocus()) return;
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
  updateVibration();
  readGamepad(*pad, lastPacket, inputState());
}

void Input::updateVibration() {
  MotorLevels levels;
  if (!vibrations.update(now(), playerPosition(), levels)) return;
  pad->setState(0, motorSpeeds(levels));  // no pad: nothing to drive, and that is fine
  RawStore args;
  args.setF("avg", (levels.hf + levels.lf) * 0.5f);
  args.setF("hf", levels.hf);
  args.setF("lf", levels.lf);
  Core::instance().eventHandler.sendImmediateWith("Vibration", 0, args);
}

void Input::vibrateReset() { vibrations.reset(); }

void Input::vibratePause() { vibrations.pause(now()); }

void Input::vibrateUnpause() { vibrations.unpause(now()); }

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
    pad->enable(false);
    inputState().resetKeys();
    inputState().focused = false;
    return false;  // others see the focus messages too
  }
  if (name == "focus_gained") {
    pad->enable(true);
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
  HSQUIRRELVM vm = bind::defaultVM();
  if (!vm) return;  // no script machine (tests of the system alone)
  bind::Class<Input, bind::NoConstructor>(vm, "Input")
      .Func("vibrateReset", &Input::vibrateReset)
      .Func("vibratePause", &Input::vibratePause)
      .Func("vibrateUnpause", &Input::vibrateUnpause);
  bind::RootTable(vm).SetInstance(("g" + getName()).c_str(), this);
  published = this;
}

}  // namespace Thornwick
