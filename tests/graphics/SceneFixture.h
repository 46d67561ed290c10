#pragma once
// A scene as the game builds one: the graphics system on the recording null
// Direct3D (or, for pixel tests, on the headless GL device), the script
// machine with the engine's shared bindings, and a real factory whose
// archetypes come from the scratch working directory's assets/objects. The
// drawables are installed as the game installs them. Behaviour functions
// and camera scripts report through the root function note(text).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Core.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsInstall.h"
#include "graphics/GraphicsTest.h"
#include "graphics/MeshFileBuilder.h"
#include "graphics/gfxModel.h"
#include "graphics/gfxShape.h"
#include "objects/Factory.h"
#include "objects/FactoryScript.h"
#include "objects/Object.h"
#include "objects/Transform.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Bind.h"

namespace scenetest {

using namespace graphicstest;
using meshtest::Bytes;
using meshtest::quad;

inline std::vector<std::string> notes;
inline void note(std::string text) { notes.push_back(std::move(text)); }

class SceneFixture : public ::testing::Test {
 protected:
  // The back buffer's side on the headless device.
  static constexpr UINT kSize = 64;

  virtual bool headless() const { return false; }
  // Files the device loads when it is made (the sky, the shape textures):
  // the resource cache never loads a name twice.
  virtual void prepareAssets() {}

  void SetUp() override {
    // See MeshTest.h: llvmpipe's threads and LeakSanitizer's tracer.
    setenv("LP_NUM_THREADS", "0", 0);
    previous = std::filesystem::current_path();
    char pattern[] = "/tmp/ostrel-scene-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    for (const char* folder : {"mesh", "texture", "objects", "script", "levels"})
      std::filesystem::create_directories(dir / "assets" / folder);
    std::filesystem::create_directory_symlink(SHADER_DIR, dir / "assets" / "shader");
    std::filesystem::current_path(dir);
    prepareAssets();

    Core& core = Core::instance();
    core.gamePaused = false;
    for (const char* event : {"create", "destroy", "addComponent", "removeComponent"}) core.scriptEvents[event] = event;
    notes.clear();

    vm = std::make_unique<ScriptVM>();
    installGraphics();
    registerScriptBindings(vm->vm);
    bind::RootTable(vm->vm).Func("note", &note);
    vm->runString("::on <- {}\n::camera <- {}\n");

    DX9Device::windowState = DisplayWindowState{};
    graphics = std::make_unique<Graphics>();
    try {
      if (headless())
        graphics->createDevice(nullptr, [](UINT) { return gpu::createHeadlessDirect3D9(kSize, kSize); }, &window);
      else
        graphics->createDevice(nullptr, [](UINT) { return gpu::createNullDirect3D9(); }, &window);
    } catch (Exception& e) {
      graphics.reset();
      GTEST_SKIP() << "no device here: " << (e.getMessage() ? e.getMessage() : "");
    }
    graphics->loadCountdown = 0;  // no "LoadReady" gate in these scenes

    installFactoryScripts();
    Factory prototype;
    factory = std::make_unique<Factory>(prototype);
    factory->init();
  }

  void TearDown() override {
    if (factory) factory->shutdown();
    factory.reset();
    if (graphics) graphics->shutdown();
    graphics.reset();
    vm.reset();
    Core::instance().scriptEvents.clear();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void writeFile(const std::filesystem::path& relative, const std::string& text) const {
    std::filesystem::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative, std::ios::binary) << text;
  }
  void writeArchetype(const std::string& name, const std::string& body) const {
    writeFile("assets/objects/" + name + ".gof", name + "\n{\n" + body + "}\n");
  }
  void writeMesh(const std::string& name, const Bytes& bytes) const { bytes.write(dir / "assets" / "mesh" / name); }

  // A live object of the archetype, its start-up hooks run.
  Object* make(const std::string& archetype) {
    Object* object = factory->createFromArchetype(archetype);
    EXPECT_NE(object, nullptr) << archetype;
    if (object) factory->initObject(*object);
    return object;
  }

  FakeWindow window;
  std::filesystem::path previous, dir;
  std::unique_ptr<ScriptVM> vm;
  std::unique_ptr<Graphics> graphics;
  std::unique_ptr<Factory> factory;
};

}  // namespace scenetest
