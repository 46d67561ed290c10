// The game started in a folder whose assets/userconfig.cfg holds console
// variable lines: its two layers on the program's one core, as the program's
// entry builds them, apply the lines in the first frame. It starts and stops
// that core, so it runs in a program of its own.
#include <gtest/gtest.h>

#include "convars/ConVarSaver.h"
#include "core/ConVars.h"
#include "core/Core.h"
#include "core/GameLayer.h"
#include "core/RawStore.h"
#include "core/ViewLayer.h"
#include "layers/WorkDir.h"

namespace Thornwick {
namespace {

TEST(GameStart, TheFirstFrameAppliesTheConsoleVariableLinesOfTheConfiguration) {
  Core& core = Core::instance();
  ASSERT_EQ(core.frameNumber, 0u);
  testing::ConVarSaver saved;
  // As a hand-edited file may be: CR LF, blank lines, blanks around the
  // words, a 0xFF byte inside a line, no line feed at the end.
  testing::ScopedWorkDir dir(
      "\r\n"
      "  fov 1.0  \r\n"
      "\r\n"
      "\tcon_lines 30\r\n"
      "con_font 9\xFF" "max_fps 144\r\n"
      "wireframe 1");

  RawStore args;
  args.setI("instance", 0);
  args.setI("prev_instance", 0);
  args.setT("cmd_line", "");
  args.setI("cmd_show", 0);  // hidden: nothing to see in a test
  ViewLayer(args).addToCore(core.layerManager);
  GameLayer().addToCore(core.layerManager);
  core.startup(args);
  EXPECT_FLOAT_EQ(fov.getFloat(), 0.75f);  // lines wait for the first frame
  EXPECT_EQ(con_lines.getUnsigned(), 24u);

  core.step();
  EXPECT_EQ(core.frameNumber, 1u);
  EXPECT_FLOAT_EQ(fov.getFloat(), 1.0f);
  EXPECT_EQ(con_lines.getUnsigned(), 30u);
  EXPECT_EQ(con_font.getString(), "9");
  EXPECT_EQ(con_font.getInt(), 4);
  EXPECT_EQ(max_fps.getInt(), 144);
  EXPECT_TRUE(wireframe.getBool());
  EXPECT_TRUE(core.eventHandler.pendingCommands.empty());

  core.requestQuit();
  core.step();
  EXPECT_FALSE(core.running);
  args.release();
}

}  // namespace
}  // namespace Thornwick
