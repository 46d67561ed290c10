// The binding table, its dispatch and its console commands; see
// ActionBindings.h.
#include "input/ActionBindings.h"

#include <algorithm>

#include "core/CfgFile.h"
#include "core/Core.h"
#include "input/InputState.h"

namespace Thornwick {

namespace {

// Priority 4 with bit 0 passed on to the handlers.
constexpr std::uint8_t kActionFlags = 9;

constexpr const char* kBound = "Bound key-action relationship sucessfully";
constexpr const char* kUnbound = "Unbound key-action relationship sucessfully";
constexpr const char* kBadBind = "Invalid format for bind command";
constexpr const char* kBadCommand = "Invalid format for command";
constexpr const char* kBadUnbindAll = "Not enough parameters given to unbindall";
constexpr const char* kBadEvent = "Invalid format for event registration";

void reply(std::string_view text) { Core::instance().eventHandler.printToConsole(text); }

void registerScriptEvent(const std::string& name) { Core::instance().scriptEvents[name] = name; }

std::vector<std::string> tailOf(const std::vector<std::string>& keys) {
  return {keys.begin() + 1, keys.end()};
}

// Removes the first binding equal to `wanted` from the key's list.
void removeFirst(const std::string& key, const Binding& wanted) {
  std::vector<Binding>& list = bindingTable()[key];
  auto it = std::find(list.begin(), list.end(), wanted);
  if (it != list.end()) list.erase(it);
}

// The state a combination is in: 0 when pressed and released keys meet, 3
// when some are released, 2 when some are pressed, 1 when all are held; -1
// when a key is up, which fires nothing. Counting stops at the first key up.
std::int32_t comboState(const std::string& key, const std::vector<std::string>& otherKeys) {
  InputState& input = inputState();
  int pressed = 0, released = 0;
  auto count = [&](const std::string& name) {
    const std::int32_t s = input.key(name);  // a key never seen reads up
    if (s == KeyState::Up) return false;
    pressed += s == KeyState::Pressed;
    released += s == KeyState::Released;
    return true;
  };
  if (!count(key)) return -1;
  for (const std::string& other : otherKeys)
    if (!count(other)) return -1;
  if (released > 0 && pressed > 0) return 0;
  if (released > 0) return KeyState::Released;
  if (pressed > 0) return KeyState::Pressed;
  return KeyState::Held;
}

// "bind" and "unbind": key [+ key ...] [+|-]action. A key is taken as the
// word stands, "+" and empty words too; after a key, "+" says another key
// follows and any other word is the action, which must end the line. A line
// that ends after a key or a "+" has an empty action.
void bindOrUnbind(bool bind, const std::vector<std::string>& words) {
  if (words.size() < 3) {
    reply(kBadBind);
    return;
  }
  std::vector<std::string> keys;
  std::string action;
  bool expectKey = true;
  for (size_t i = 1; i < words.size(); ++i) {
    if (expectKey) {
      keys.push_back(words[i]);
      expectKey = false;
    } else if (words[i] == "+") {
      expectKey = true;
    } else if (i + 1 != words.size()) {
      reply(kBadCommand);
      return;
    } else {
      action = words[i];
    }
  }
  // The prefix sets the wanted state. An empty action has none to strip
  // (taking its first character would read past its end) and is pressed.
  std::int32_t state = KeyState::Pressed;
  if (!action.empty() && (action[0] == '+' || action[0] == '-')) {
    state = action[0] == '+' ? KeyState::Held : KeyState::Released;
    action.erase(0, 1);
  }
  if (bind) {
    bindKeyCombo(keys, action, state);
    registerScriptEvent(action);
    reply(kBound);
  } else {
    unbindKeyCombo(keys, action, state);
    reply(kUnbound);
  }
}

}  // namespace

BindingTable& bindingTable() {
  static BindingTable table;
  return table;
}

void bindKey(const std::string& action, const std::string& key, std::int32_t state) {
  bindingTable()[key].push_back(Binding{{}, action, state});
}

void bindKeyCombo(const std::vector<std::string>& keys, const std::string& action, std::int32_t state) {
  if (keys.empty()) return;
  if (keys.size() == 1) {
    bindKey(action, keys[0], state);
    return;
  }
  bindingTable()[keys[0]].push_back(Binding{tailOf(keys), action, state});
}

void unbindKey(const std::string& action, const std::string& key, std::int32_t state) {
  removeFirst(key, Binding{{}, action, state});
}

void unbindKeyCombo(const std::vector<std::string>& keys, const std::string& action, std::int32_t state) {
  if (keys.empty()) return;
  if (keys.size() == 1) {
    unbindKey(action, keys[0], state);
    return;
  }
  removeFirst(keys[0], Binding{tailOf(keys), action, state});
}

void unbindAll(const std::string& action) {
  for (auto& [key, list] : bindingTable())
    std::erase_if(list, [&](const Binding& b) { return b.action == action; });
}

RawStore axisArgs(const InputState& input) {
  RawStore args;
  args.setI("mouse_x", input.mouseX);
  args.setI("mouse_y", input.mouseY);
  args.setI("mouse_dx", input.mouseDx);
  args.setI("mouse_dy", input.mouseDy);
  args.setI("wheel_d", static_cast<std::int32_t>(input.wheelDelta));
  args.setF("ltrigger", input.ltrigger);
  args.setF("rtrigger", input.rtrigger);
  args.setF("ltrigger_d", input.ltriggerD);
  args.setF("rtrigger_d", input.rtriggerD);
  args.setF("lstick_x", input.lstickX);
  args.setF("lstick_y", input.lstickY);
  args.setF("rstick_x", input.rstickX);
  args.setF("rstick_y", input.rstickY);
  args.setF("lstick_dx", input.lstickDx);
  args.setF("lstick_dy", input.lstickDy);
  args.setF("rstick_dx", input.rstickDx);
  args.setF("rstick_dy", input.rstickDy);
  return args;
}

void dispatchKeyActions(const std::string& key, ListenerHandle focusHolder) {
  BindingTable& table = bindingTable();
  auto found = table.find(key);
  if (found == table.end() || found->second.empty()) return;
  const RawStore args = axisArgs(inputState());
  EventHandler& events = Core::instance().eventHandler;
  // Sending only queues, so no handler can change the list under the walk.
  for (const Binding& binding : found->second) {
    const std::int32_t now = binding.otherKeys.empty() ? inputState().key(key)
                                                       : comboState(key, binding.otherKeys);
    if (now != binding.state) continue;
    if (focusHolder != 0)
      events.sendToWith(binding.action, kActionFlags, focusHolder, args);
    else
      events.sendWith(binding.action, kActionFlags, args);
  }
}

bool handleBindingCommand(const std::string& command, const std::vector<std::string>& words) {
  if (command == "bind" || command == "unbind") {
    bindOrUnbind(command == "bind", words);
    return true;
  }
  if (command == "unbindall") {
    if (words.size() < 2)
      reply(kBadUnbindAll);
    else
      unbindAll(words[1]);
    return true;
  }
  if (command == "event") {
    if (words.size() < 2)
      reply(kBadEvent);
    else if (isStartupCompleteLine(words))
      Core::instance().eventHandler.send("EventsReady", 0);
    else
      registerScriptEvent(words[1]);
    return true;
  }
  return false;
}

void handleBindMessage(const RawStore& args) {
  if (!args.hasData()) return;
  const std::string key = args.getT("key");
  const std::string action = args.getT("action");
  std::int32_t state;
  switch (args.getChar("state")) {
    case 't': state = KeyState::Pressed; break;
    case 'd': state = KeyState::Held; break;
    case 'r': state = KeyState::Released; break;
    default: return;  // a state nobody can wait for: nothing is bound
  }
  bindKey(action, key, state);
}

}  // namespace Thornwick
