#pragma once
// The menus as the game runs them, in a scratch working directory: a script
// machine with the shared interface (the class "UIGroup" installed), the
// sound system on a recording output whose "Init.bnk" plays a tone for
// "play_menu_active", a graphics system on the recording null Direct3D
// (whose overlay's sprite list the cases read) and the user-interface system,
// started by `start` once a case has written its menu list and scripts.
//
// Scripts report through the root functions note(text), which appends to
// `notes`, and ran(name), which counts runs of a menu script's top level.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/RawStore.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsTest.h"
#include "graphics/OverlayRenderer.h"
#include "platform/audio/SoundEngine.h"
#include "platform/gpu/Gpu.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"
#include "sound/Sound.h"
#include "squirrel/bind/Bind.h"
#include "ui/UserInterface.h"
#include "ui/UserInterfaceInstall.h"

namespace Thornwick::testing {

using Notes = std::vector<std::string>;
inline Notes notes;
inline std::map<std::string, int> scriptRuns;

inline void note(std::string text) { notes.push_back(std::move(text)); }
inline void ran(std::string menu) { ++scriptRuns[menu]; }

// Remembers every "gamePause" with the pause flag as it was on arrival.
class PauseWatcher : public IListener {
 public:
  std::vector<bool> pausedOnArrival;
  bool handleMessage(const std::string&, const RawStore&, uint8_t, float) override {
    pausedOnArrival.push_back(Core::instance().gamePaused);
    return false;
  }
};

// A menu script: the top level counts its run, "priority" answers
// `priority` (a script expression), every other function notes
// "<name> <function>"; `setup` and `more` (further slots of the table "menu")
// are script text.
inline std::string menuScript(const std::string& name, const std::string& priority, const std::string& setup = "",
                              const std::string& more = "") {
  std::string text = "ran(\"" + name + "\");\nmenu <- {\n";
  text += "  priority = function() { return " + priority + "; },\n";
  text += "  setup = function(ui) { note(\"" + name + " setup\"); " + setup + " }";
  for (const char* f : {"open", "close", "gainFocus", "loseFocus"})
    text += std::string(",\n  ") + f + " = function() { note(\"" + name + " " + f + "\"); }";
  if (!more.empty()) text += ",\n  " + more;
  text += "\n};\n";
  return text;
}

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path root = std::filesystem::current_path();
    previous = root;
    char pattern[] = "/tmp/ostrel-menus-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::create_directories(dir / "assets" / "script");
    std::filesystem::create_directories(dir / "assets" / "sound");
    std::filesystem::create_directories(dir / "assets" / "texture");
    // The graphics system compiles the game's shaders and loads its fonts.
    for (const char* folder : {"shader", "font"})
      std::filesystem::create_directory_symlink(root / "assets" / folder, dir / "assets" / folder);
    write("assets/sound/beep.ogg", audio::encodeToneOgg(0.05, 880.0));
    write("assets/sound/Init.bnk", "OSTBANK 1\nmedia beep beep.ogg\nevent play_menu_active play:beep\n");
    std::filesystem::current_path(dir);

    Core& core = Core::instance();
    core.gamePaused = false;
    core.levelLoaded = false;
    core.frameNumber = 100;
    notes.clear();
    scriptRuns.clear();

    installUserInterface();
    vm = std::make_unique<ScriptVM>();
    registerScriptBindings(vm->vm);
    bind::RootTable(vm->vm).Func("note", &note).Func("ran", &ran);

    sound = std::make_unique<Sound>([this] {
      auto out = std::make_unique<audio::RecordingOutput>();
      recorded = out.get();
      return out;
    });
    sound->init();

    DX9Device::windowState = DisplayWindowState{};
    graphics.createDevice(nullptr, [](UINT) { return gpu::createNullDirect3D9(); }, &window);
    gpu::setRecording(graphics.device->device, false);

    core.eventHandler.registerListener(pauses);
    core.eventHandler.subscribe(pauses.handle, "gamePause");
  }

  void TearDown() override {
    if (ui) ui->shutdown();
    ui.reset();
    Core& core = Core::instance();
    core.eventHandler.unregisterListener(pauses);
    graphics.shutdown();
    sound->shutdown();
    sound.reset();
    vm.reset();
    core.gamePaused = false;
    core.levelLoaded = false;
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void write(const std::string& path, const std::string& text) const {
    std::filesystem::create_directories((dir / path).parent_path());
    std::ofstream(dir / path, std::ios::binary) << text;
  }
  void writeMenu(const std::string& name, const std::string& text) const {
    write("assets/script/" + name + ".nut", text);
  }
  // The menu list, one name a line (CR LF, as the game's files are written).
  void writeMenuList(const std::vector<std::string>& names) const {
    std::string text;
    for (const std::string& name : names) text += name + "\r\n";
    write("assets/script/_menus", text);
  }

  // The system as the game layer makes it: a copy of a prototype, initialised.
  void start() {
    UserInterface prototype;
    ui = std::make_unique<UserInterface>(prototype);
    ui->init();
  }

  bool send(const std::string& message) { return ui->handleMessage(message, RawStore(), 9, 0); }

  // "play_menu_active" tones started on the global sound object so far.
  int menuSounds() const {
    return (int)std::count_if(recorded->records.begin(), recorded->records.end(), [](const auto& r) {
      return r.kind == audio::RecordingOutput::Record::Play && r.object == kGlobalSoundObject && r.media == "beep";
    });
  }

  // The sprites filed since the last pass, and the pass that clears them.
  std::vector<OverlaySprite>& sprites() { return graphics.overlay->sprites; }
  void clearSprites() { graphics.overlay->clearRequests(); }
  // The file name of a sprite's texture ("-" for none).
  static std::string textureOf(const OverlaySprite& sprite) {
    return sprite.texture ? std::filesystem::path(sprite.texture->name).filename().string() : "-";
  }

  void capture() { ::testing::internal::CaptureStderr(); }
  std::string captured() { return ::testing::internal::GetCapturedStderr(); }
  // Runs a script and answers what it printed to the debugger output.
  std::string run(const std::string& text) {
    ::testing::internal::CaptureStderr();
    vm->runString(text);
    return ::testing::internal::GetCapturedStderr();
  }

  std::filesystem::path previous, dir;
  std::unique_ptr<ScriptVM> vm;
  std::unique_ptr<Sound> sound;
  audio::RecordingOutput* recorded = nullptr;
  graphicstest::FakeWindow window;
  Graphics graphics;
  PauseWatcher pauses;
  std::unique_ptr<UserInterface> ui;
};

}  // namespace Thornwick::testing
