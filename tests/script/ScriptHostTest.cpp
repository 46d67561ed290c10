// The game's wiring: with the host hook linked in, the core opens its script
// machine itself, the setup script runs then, and the core closes it again.
#include <gtest/gtest.h>

#include "core/Core.h"
#include "script/ScriptVM.h"

namespace Thornwick {
namespace {

// Built by a static initialiser, as the first console variable builds it in
// the game: the machine must not need anything another file initialises.
Core* const earlyCore = &Core::instance();

TEST(ScriptHost, TheCoreOpensTheMachine) {
  ASSERT_NE(nullptr, scriptHost().open);
  Core& core = Core::instance();
  EXPECT_EQ(earlyCore, &core);
  ASSERT_NE(nullptr, core.scriptVM);
  EXPECT_EQ(core.scriptVM, ScriptVM::getInstance());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(core.scriptVM->runString("print(typeof import)"));
  EXPECT_EQ("function", ::testing::internal::GetCapturedStderr());
  // Closed by the core at exit; the sanitizer reports anything left behind.
}

}  // namespace
}  // namespace Thornwick
