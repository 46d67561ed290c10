// The OpenAL Soft back end on its "null" driver: no sound card is needed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BankFolder.h"

namespace Thornwick::testing {
namespace {

class DeviceOutputTest : public BankFolder {};

TEST_F(DeviceOutputTest, TheEnginePlaysMovesAndStopsThroughTheNullDevice) {
  setenv("ALSOFT_DRIVERS", "null", 1);
  auto device = audio::makeDeviceOutput();
  ASSERT_NE(device, nullptr) << "OpenAL Soft's null driver did not open";
  ASSERT_EQ(engine.init({}, std::move(device)), audio::Result::Success);
  write(root_ / "assets" / "sound" / "Init.bnk", kInit);
  ASSERT_EQ(engine.loadBank("Init.bnk"), audio::Result::Success);
  engine.registerObject(7, "Robot");
  engine.setListenerPosition({{0, 0, -1}, {0, 1, 0}, {0, 0, 0}});
  audio::PlayingId hum = engine.postEvent("play_hum", 7);
  EXPECT_NE(hum, audio::kInvalidPlayingId);
  EXPECT_EQ(engine.postTrigger("hit", audio::kNoObject), audio::Result::Success);
  EXPECT_EQ(engine.setPosition(7, {{3, 0, 0}, {0, 0, 1}}), audio::Result::Success);
  EXPECT_EQ(engine.renderAudio(), audio::Result::Success);
  std::int32_t ms = -1;
  EXPECT_EQ(engine.getPlayPosition(hum, ms), audio::Result::Success);
  EXPECT_GE(ms, 0);
  engine.postEvent("silence", 7);
  EXPECT_EQ(engine.getPlayPosition(hum, ms), audio::Result::Fail);
  engine.term();
}

}  // namespace
}  // namespace Thornwick::testing
