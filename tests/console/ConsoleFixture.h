#pragma once
// Shared by the console's tests: a console on the recording null device's
// 2D renderer, with two small fonts (terminal8 with lines of 10 pixels,
// terminal12 with lines of 12), on a back buffer of 1280 x 720, registered
// with the core's router, which each test finds empty. The console
// variables and the program-wide counters are put back after every test.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "convars/ConVarSaver.h"
#include "core/Core.h"
#include "core/DevConsole.h"
#include "core/RawStore.h"
#include "graphics/GraphicsTest.h"

namespace consoletest {

using namespace Thornwick;

class TestScreen : public DevConsoleHost {
 public:
  OverlayRenderer& overlayRenderer() override { return *overlay; }
  uint32_t backBufferWidth() override { return width; }
  uint32_t backBufferHeight() override { return height; }
  OverlayRenderer* overlay = nullptr;
  uint32_t width = 1280, height = 720;
};

class ConsoleTest : public graphicstest::NullDeviceTest {
 protected:
  void SetUp() override {
    NullDeviceTest::SetUp();
    fonts = std::filesystem::temp_directory_path() / ("ostrel_console_fonts_" + std::to_string(getpid()));
    std::filesystem::create_directories(fonts);
    std::ofstream(fonts / "terminal8.fnt") << "common lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\n";
    std::filesystem::copy_file("tests/graphics/fixtures/small.fnt", fonts / "terminal12.fnt",
                               std::filesystem::copy_options::overwrite_existing);
    overlay = std::make_unique<OverlayRenderer>(*dx, fonts.string() + "/");
    overlay->report = [](std::string_view) {};
    screen.overlay = overlay.get();
    router().clearQueue();
    router().pendingCommands.clear();
    caretBlinkTimer = 0.0f;
    dumpCounter = 0;
    console = std::make_unique<DevConsole>(screen);
  }
  void TearDown() override {
    console.reset();
    router().clearQueue();
    router().pendingCommands.clear();
    overlay.reset();
    std::filesystem::remove_all(fonts);
  }

  static EventHandler& router() { return Core::instance().eventHandler; }

  bool message(const std::string& name) { return console->handleMessage(name, RawStore(), 0, 0.0f); }
  bool print(const std::string& text) {
    RawStore args;
    args.setT("message", text);
    return console->handleMessage("con_print", args, 4, 0.0f);
  }
  bool key(char c) {
    RawStore args;
    args.setChar("key", c);
    return console->handleMessage("typewriter", args, 4, 0.0f);
  }
  void typeText(const std::string& text) {
    for (char c : text) key(c);
  }
  // Types the line and presses Enter.
  void enter(const std::string& line) {
    typeText(line);
    key('\r');
  }
  bool wheel(int32_t amount) {
    RawStore args;
    args.setI("wheel_d", amount);
    return console->handleMessage("con_scroll", args, 9, 0.0f);
  }
  void open() {
    if (!console->visible) message("con_toggle");
  }

  Thornwick::testing::ConVarSaver savedVars;
  std::filesystem::path fonts;
  std::unique_ptr<OverlayRenderer> overlay;
  TestScreen screen;
  std::unique_ptr<DevConsole> console;
};

}  // namespace consoletest
