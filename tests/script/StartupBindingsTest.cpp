// The game's start-up: with the host hook linked in, the core registers the
// shared script interface once, before the layers create their systems, so
// that what the systems do in their init already finds it.
#include <gtest/gtest.h>

#include <string>

#include "core/Core.h"
#include "core/ILayer.h"
#include "core/RawStore.h"
#include "script/ScriptVM.h"

namespace Thornwick {
namespace {

// The root-table globals a script sees, as one line.
std::string sharedGlobals() {
  ::testing::internal::CaptureStderr();
  ScriptVM::getInstance()->runString(
      "foreach (n in [\"gCore\", \"Object\", \"RawStore\", \"g\"]) print(n + \":\" + (n in getroottable()) + \" \")");
  return ::testing::internal::GetCapturedStderr();
}

struct ProbeLayer : ILayer {
  std::string seenAtInit;
  void init() override { seenAtInit = sharedGlobals(); }
  void shutdown() override {}
  void update() override {}
  std::string getName() override { return "Probe"; }
};

TEST(StartupBindings, TheCoreRegistersThemBeforeTheLayers) {
  Core& core = Core::instance();
  ASSERT_NE(core.scriptVM, nullptr);
  EXPECT_EQ(sharedGlobals(), "gCore:false Object:false RawStore:false g:false ");
  auto* probe = new ProbeLayer;
  core.layerManager.add(probe);  // the core owns it from here
  core.startup(RawStore{});
  EXPECT_EQ(probe->seenAtInit, "gCore:true Object:true RawStore:true g:true ");
  core.requestQuit();
  core.step();
  EXPECT_FALSE(core.running);
}

}  // namespace
}  // namespace Thornwick
