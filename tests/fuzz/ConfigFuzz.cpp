// Configuration files (userconfig.cfg): any bytes are read as the file the
// game starts with. Every line kept must start and end with a non-blank; the
// lines are then run as the first frame runs them, by the console variables
// and the input system ("bind", "event"), and the bound keys are pressed.
#include <cstdint>
#include <string>

#include "core/CfgFile.h"
#include "core/Core.h"
#include "core/TextStream.h"
#include "fuzz/FuzzSupport.h"
#include "input/ActionBindings.h"
#include "input/Input.h"
#include "input/InputState.h"
#include "platform/window/InputPlatform.h"

using namespace Thornwick;

namespace {

std::filesystem::path file;

struct NoWindow : win::InputPlatform {
  win::CursorPosition cursorPosition() override { return {}; }
  bool altDown() override { return false; }
  bool keyboardFocus() override { return true; }
  void trackMouseEvents() override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = fuzzing::beginProcess("config") / "userconfig.cfg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  CfgFile config(file.string());
  for (const std::string& line : config.getLines())
    if (line.empty() || isBlank(static_cast<unsigned char>(line.front())) || isBlank(static_cast<unsigned char>(line.back()))) {
      std::string shown;
      for (unsigned char c : line) shown += c >= 32 && c < 127 ? std::string(1, char(c)) : "\\x" + std::to_string(c);
      fuzzing::broken(("a line kept with a blank end: '" + shown + "'").c_str());
    }

  EventHandler& events = Core::instance().eventHandler;
  NoWindow platform;
  {
    Input input(platform);
    input.init();
    config.queueCommands();
    events.update();
    // Every bound key pressed, held and let go: the bound actions are sent
    // and delivered.
    for (int32_t state : {KeyState::Pressed, KeyState::Held, KeyState::Released}) {
      for (const auto& [key, bindings] : bindingTable()) {
        inputState().key(key) = state;
        for (const Binding& binding : bindings)
          for (const std::string& other : binding.otherKeys) inputState().key(other) = state;
      }
      input.update();
      events.update();
    }
    input.shutdown();
  }
  // Each input starts from a game that has read no configuration.
  events.clearQueue();
  events.pendingCommands.clear();
  bindingTable().clear();
  inputState().resetKeys();
  Core::instance().scriptEvents.clear();
  return 0;
}
