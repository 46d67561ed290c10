// Texture files: what the DDS reader accepts, and the clear refusals for
// files it does not; and frame pacing on a clock of the test's own.
#include <gtest/gtest.h>

#include "DdsWriter.h"
#include "platform/gpu/FramePacer.h"
#include "platform/gpu/Image.h"

using namespace Thornwick::gpu;
using gputest::DdsFile;
using gputest::DdsKind;

namespace {

TEST(Dds, ReadsACubeWithEveryFacesMips) {
  DdsFile f{DdsKind::A8R8G8B8, 4, 4, 3, true};
  for (int face = 0; face < 6; ++face) gputest::appendBgra(f.payload, 0xFF000000u | face, 16 + 4 + 1);
  std::vector<uint8_t> bytes = f.bytes();
  Image image;
  std::string error;
  ASSERT_TRUE(readDds(bytes.data(), bytes.size(), image, error)) << error;
  EXPECT_TRUE(image.cube);
  EXPECT_EQ(image.levels, 3u);
  EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(image.data.size(), 18u);
  EXPECT_EQ(image.level(5, 2).size(), 4u);
  EXPECT_EQ(image.level(5, 2)[0], 5);  // face -Z's blue byte
}

TEST(Dds, MalformedFilesAreRefusedWithAReason) {
  auto base = [] {
    DdsFile f{DdsKind::DXT1, 8, 8};
    f.payload.assign(32, 0);
    return f;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  std::vector<Case> cases;
  cases.push_back({"not DDS", {'P', 'N', 'G', ' ', 0, 0}, "not a DDS file"});
  {
    auto b = base().bytes();
    b.resize(b.size() - 1);
    cases.push_back({"cut short", b, "cut short"});
  }
  {
    auto b = base().bytes();
    std::memcpy(&b[84], "ATI2", 4);
    cases.push_back({"other compression", b, "unsupported DDS compression 'ATI2'"});
  }
  {
    DdsFile f = base();
    f.cube = true;
    f.cubeFaces = 0x0C00;  // +X and -X only
    cases.push_back({"cube with two faces", f.bytes(), "needs all six faces"});
  }
  {
    DdsFile f{DdsKind::A8R8G8B8, 8, 4, 1, true};
    f.payload.assign(8 * 4 * 4 * 6, 0);
    cases.push_back({"cube not square", f.bytes(), "must be square"});
  }
  {
    DdsFile f = base();
    f.mips = 9;
    cases.push_back({"too many mips", f.bytes(), "more than its size allows"});
  }
  {
    DdsFile f = base();
    f.width = 0;
    cases.push_back({"no width", f.bytes(), "out of range"});
  }
  {
    auto b = base().bytes();
    b[80] = 0x40;  // RGB, 0 bits
    cases.push_back({"odd pixel format", b, "unsupported DDS pixel format"});
  }
  for (const Case& c : cases) {
    Image image;
    std::string error;
    EXPECT_FALSE(readDds(c.bytes.data(), c.bytes.size(), image, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

TEST(Dds, LevelSizesOfEachFormat) {
  EXPECT_EQ(levelBytes(D3DFMT_DXT1, 1, 1), 8u);
  EXPECT_EQ(levelBytes(D3DFMT_DXT5, 5, 4), 32u);
  EXPECT_EQ(levelBytes(D3DFMT_A8R8G8B8, 3, 2), 24u);
  EXPECT_EQ(levelBytes(D3DFMT_R5G6B5, 3, 2), 12u);
  EXPECT_EQ(fullChainLength(1, 1), 1u);
  EXPECT_EQ(fullChainLength(256, 64), 9u);
}

TEST(FramePacer, KeepsSixtyFramesASecondWithoutRushing) {
  using Clock = FramePacer::Clock;
  Clock::time_point now{};
  std::vector<Clock::duration> slept;
  FramePacer pacer([&] { return now; }, [&](Clock::duration d) {
    slept.push_back(d);
    now += d;
  });
  pacer.frameDone();  // off: nothing waits
  EXPECT_TRUE(slept.empty());
  pacer.setEnabled(true);
  pacer.frameDone();  // the first frame starts the grid
  now += std::chrono::milliseconds(5);
  pacer.frameDone();  // early: waits for its slot
  ASSERT_EQ(slept.size(), 1u);
  EXPECT_EQ(slept[0], FramePacer::kPeriod - std::chrono::milliseconds(5));
  now += FramePacer::kPeriod + std::chrono::milliseconds(2);  // a little late: no wait, grid kept
  pacer.frameDone();
  EXPECT_EQ(slept.size(), 1u);
  now += std::chrono::milliseconds(1);
  pacer.frameDone();  // makes up the lateness by waiting less
  ASSERT_EQ(slept.size(), 2u);
  EXPECT_EQ(slept[1], FramePacer::kPeriod - std::chrono::milliseconds(3));
  now += std::chrono::seconds(1);  // a long stall restarts the grid
  pacer.frameDone();
  now += std::chrono::milliseconds(1);
  pacer.frameDone();
  ASSERT_EQ(slept.size(), 3u);
  EXPECT_EQ(slept[2], FramePacer::kPeriod - std::chrono::milliseconds(1));
}

}  // namespace
