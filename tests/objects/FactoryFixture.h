#pragma once
// A real factory (the copy the game layer makes, bound to scripts as
// "gFactory") in a scratch working directory that holds the fixture
// archetypes of tests/objects/fixtures/assets/objects and the behaviour
// scripts a case writes, with a script machine of its own. The crates'
// behaviour "event_crate" notes its hooks until a case writes another.
// Behaviour functions report through the root function note(text), which
// appends to `notes`. The hook names and "jump" are registered events, as
// the configuration's "event" lines would make them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Core.h"
#include "objects/DataComponent.h"
#include "objects/Factory.h"
#include "objects/FactoryScript.h"
#include "objects/Object.h"
#include "objects/Transform.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVM.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick::testing {

using Notes = std::vector<std::string>;
inline Notes notes;

inline void note(std::string text) { notes.push_back(std::move(text)); }

class FactoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path fixtures = std::filesystem::absolute("tests/objects/fixtures/assets");
    previous = std::filesystem::current_path();
    char pattern[] = "/tmp/ostrel-factory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::copy(fixtures, dir / "assets", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir / "assets" / "script");
    std::filesystem::current_path(dir);

    Core& core = Core::instance();
    core.gamePaused = false;
    for (const char* event : {"create", "destroy", "attach", "detach", "addComponent", "removeComponent", "update",
                              "jump"})
      core.scriptEvents[event] = event;
    notes.clear();

    vm = std::make_unique<ScriptVM>();
    registerScriptBindings(vm->vm);  // "Object", "Transform", "Data", "RawStore" and the rest
    bind::RootTable(vm->vm).Func("note", &note);
    vm->runString("::on <- {};");

    installFactoryScripts();
    Factory prototype;
    factory = std::make_unique<Factory>(prototype);
    factory->init();
    writeNotingBehavior("event_crate");  // the crates' behaviour
  }

  void TearDown() override {
    if (factory) factory->shutdown();
    factory.reset();
    Factory::scriptHook = nullptr;
    Factory::scriptUnhook = nullptr;
    Factory::findBone = nullptr;
    vm.reset();
    Core::instance().scriptEvents.clear();
    Core::instance().gamePaused = false;
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Writes assets/script/<name>.nut.
  void writeScript(const std::string& name, const std::string& text) const {
    std::ofstream(dir / "assets" / "script" / (name + ".nut"), std::ios::binary) << text;
  }

  // A behaviour that notes every hook and "jump" as "<instance> <what>".
  void writeNotingBehavior(const std::string& name, const std::string& tag = "") const {
    std::string text;
    for (const char* hook : {"create", "destroy", "attach", "detach"})
      text += std::string("on.") + hook + " <- function(o) { note(o.getInstanceName() + \" " + tag + hook +
              "\"); }\n";
    text += "on.jump <- function(o, args) { note(o.getInstanceName() + \" " + tag + "jump\"); }\n";
    for (const char* hook : {"addComponent", "removeComponent"})
      text += std::string("on.") + hook + " <- function(o, type) { note(o.getInstanceName() + \" " + tag + hook +
              " \" + type); }\n";
    writeScript(name, text);
  }

  bool subscribed(ListenerHandle handle, const std::string& message) const {
    const auto& lists = Core::instance().eventHandler.subscriptions;
    auto it = lists.find(message);
    return it != lists.end() && std::count(it->second.begin(), it->second.end(), handle) > 0;
  }

  std::filesystem::path previous;
  std::filesystem::path dir;
  std::unique_ptr<ScriptVM> vm;
  std::unique_ptr<Factory> factory;
};

}  // namespace Thornwick::testing
