#pragma once
// A fake platform and an input system that records what each key read when
// its turn in the frame's walk came, so that tests can drive window messages
// and updates frame by frame without a window.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Core.h"
#include "core/RawStore.h"
#include "input/Input.h"
#include "input/InputState.h"
#include "platform/pad/VirtualPad.h"
#include "platform/window/InputPlatform.h"
#include "platform/window/Messages.h"

namespace Thornwick::testing {

struct FakeInputPlatform : win::InputPlatform {
  win::CursorPosition cursor;
  bool alt = false;
  bool keyboard = true;
  int trackRequests = 0;
  int cursorReads = 0;

  win::CursorPosition cursorPosition() override {
    ++cursorReads;
    return cursor;
  }
  bool altDown() override { return alt; }
  bool keyboardFocus() override { return keyboard; }
  void trackMouseEvents() override { ++trackRequests; }
};

// Records, for every key of the walk, its state at its turn and the order of
// the turns; `during` runs inside each turn (a binding reading other keys).
class RecordingInput : public Input {
 public:
  using Input::Input;
  std::vector<std::pair<std::string, int>> turns;
  std::function<void(const std::string&)> during;

  int seen(const std::string& key) const {
    for (const auto& [name, state] : turns)
      if (name == key) return state;
    return -1;  // not walked: the key has no entry
  }

 protected:
  void dispatchKeyActions(const std::string& key) override {
    turns.emplace_back(key, inputState().keyStates.at(key).state);
    if (during) during(key);
  }
};

// The state the table holds for the key, or -1 when it has no entry; reading
// this way creates nothing.
inline int stateOf(std::string_view key) {
  const auto& table = inputState().keyStates;
  auto it = table.find(key);
  return it == table.end() ? -1 : it->second.state;
}

// The developer console's side of "typewriter": every character typed, in
// order.
struct TypedCharacters : IListener {
  std::string typed;
  TypedCharacters() {
    EventHandler& events = Core::instance().eventHandler;
    events.registerListener(*this);
    events.subscribe(handle, "typewriter");
  }
  bool handleMessage(const std::string&, const RawStore& args, std::uint8_t, float) override {
    typed += args.getChar("key");
    return false;
  }
};

struct WindowMessage {
  win::Message message;
  win::WParam wParam;
};

class InputTest : public ::testing::Test {
 protected:
  // The record and the router's queue are process-wide: each test starts
  // with neither keys nor messages left over from another.
  void SetUp() override {
    inputState() = InputState{};
    Core::instance().eventHandler.clearQueue();
  }
  void TearDown() override {
    inputState() = InputState{};
    Core::instance().eventHandler.clearQueue();
  }

  // One frame: the window's messages, then the input update.
  void frame(const std::vector<WindowMessage>& messages = {}) {
    for (const WindowMessage& m : messages) translateWindowMessage(m.message, m.wParam);
    input.turns.clear();
    input.update();
  }

  FakeInputPlatform platform;
  pad::VirtualPad pad;
  RecordingInput input{platform, pad};
};

}  // namespace Thornwick::testing
