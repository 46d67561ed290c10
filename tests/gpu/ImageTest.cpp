// Texture files: what the DDS and JPEG readers accept, and the clear
// refusals for files they do not; and frame pacing on a clock of the test's
// own.
#include <gtest/gtest.h>
// libjpeg's header needs the standard types declared first.
#include <algorithm>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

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

// A JPEG of `width` x `height` from libjpeg's encoder, each pixel's red
// its column x 16 and green its row x 16; `scans` > 0 writes it progressive
// in that many scans (one for DC, then AC bands of one coefficient).
std::vector<uint8_t> encodeJpeg(int width, int height, int scans = 0) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  std::vector<jpeg_scan_info> script;
  if (scans > 0) {
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int band = 1; (int)script.size() < scans && band <= 63; ++band)
      for (int c = 0; c < 3 && (int)script.size() < scans; ++c) script.push_back({1, {c, 0, 0, 0}, band, band, 0, 0});
    info.scan_info = script.data();
    info.num_scans = (int)script.size();
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(width * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x) {
      row[x * 3] = (uint8_t)(x * 16);
      row[x * 3 + 1] = (uint8_t)(info.next_scanline * 16);
      row[x * 3 + 2] = 0;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

TEST(Jpeg, DecodesToOpaqueBlueGreenRedRows) {
  std::vector<uint8_t> bytes = encodeJpeg(16, 8);
  Image image;
  std::string error;
  ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), image, error)) << error;
  EXPECT_EQ(image.fileFormat, D3DXIFF_JPG);
  EXPECT_EQ(image.format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.height, 8u);
  ASSERT_EQ(image.data.size(), 1u);
  ASSERT_EQ(image.data[0].size(), 16u * 8 * 4);
  const uint8_t* p = &image.data[0][(5 * 16 + 12) * 4];  // row 5, column 12
  EXPECT_NEAR(p[0], 0, 12);
  EXPECT_NEAR(p[1], 5 * 16, 12);
  EXPECT_NEAR(p[2], 12 * 16, 12);
  EXPECT_EQ(p[3], 0xFF);
  // Progressive files read the same.
  std::vector<uint8_t> progressive = encodeJpeg(16, 8, 10);
  Image again;
  ASSERT_TRUE(decodeImage(progressive.data(), progressive.size(), again, error)) << error;
  EXPECT_EQ(again.width, 16u);
}

// A PNG of `width` x `height` from libpng, RGBA, each pixel's red its
// column x 16, green its row x 16 and alpha 0x80.
std::vector<uint8_t> encodePng(int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 16), p[2] = 0, p[3] = 0x80;
    }
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) << png.message;
  bytes.resize(size);
  return bytes;
}

// A chunk of that type and data, with its length and checksum.
std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                                uint8_t(data.size())};
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 4; i < chunk.size(); ++i) {
    crc ^= chunk[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(crc >> shift));
  return chunk;
}

TEST(Png, DecodesToBlueGreenRedAlphaRowsAnEmptyDataChunkIncluded) {
  std::vector<uint8_t> plain = encodePng(16, 8);
  // An empty image data chunk before the real one is allowed; stb_image
  // copied it from a null pointer (found by the image fuzz target).
  const size_t data = size_t(std::search(plain.begin(), plain.end(), "IDAT", "IDAT" + 4) - plain.begin()) - 4;
  ASSERT_LT(data, plain.size());
  std::vector<uint8_t> empty(plain.begin(), plain.begin() + data);
  std::vector<uint8_t> none = pngChunk("IDAT", {});
  empty.insert(empty.end(), none.begin(), none.end());
  empty.insert(empty.end(), plain.begin() + data, plain.end());
  for (const std::vector<uint8_t>* bytes : {&plain, &empty}) {
    Image image;
    std::string error;
    ASSERT_TRUE(decodeImage(bytes->data(), bytes->size(), image, error)) << error;
    EXPECT_EQ(image.fileFormat, D3DXIFF_PNG);
    EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 8u);
    ASSERT_EQ(image.data[0].size(), 16u * 8 * 4);
    const uint8_t* p = &image.data[0][(5 * 16 + 12) * 4];  // row 5, column 12
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 5 * 16);
    EXPECT_EQ(p[2], 12 * 16);
    EXPECT_EQ(p[3], 0x80);
  }
}

// Damaged and hostile JPEG and PNG files are refused whole with the reason.
// The first is the crafted file that made stb_image write past its Huffman
// size table: a table whose sixteen code counts are 255 each.
TEST(ImageFile, DamagedAndHostileFilesAreRefusedWithAReason) {
  std::vector<uint8_t> good = encodeJpeg(16, 8);
  std::vector<uint8_t> png = encodePng(16, 8);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
    b.insert(b.end(), 16, 0xFF);
    b.insert(b.end(), 64, 0x00);
    cases.push_back({"Huffman table past its size", b, "damaged JPEG"});
  }
  cases.push_back({"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "damaged JPEG"});
  cases.push_back({"only its start", std::vector<uint8_t>(good.begin(), good.begin() + 3), "damaged JPEG"});
  {
    std::vector<uint8_t> b = good;
    for (size_t i = 2; i + 8 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // the frame header: height, then width
        b[i + 5] = 0x4E, b[i + 6] = 0x20, b[i + 7] = 0x4E, b[i + 8] = 0x20;  // 20000 x 20000
        break;
      }
    cases.push_back({"larger than a texture may be", b, "JPEG size 20000x20000 is out of range"});
  }
  cases.push_back({"more scans than any encoder writes", encodeJpeg(16, 8, 150), "more than 100 scans"});
  cases.push_back({"PNG cut in half", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), "damaged PNG"});
  cases.push_back({"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), "damaged PNG"});
  {
    std::vector<uint8_t> b(png.begin(), png.begin() + 8);
    std::vector<uint8_t> header = pngChunk("IHDR", {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0});
    b.insert(b.end(), header.begin(), header.end());
    b.insert(b.end(), png.begin() + 33, png.end());
    cases.push_back({"PNG larger than a texture may be", b, "PNG size 20000x20000 is out of range"});
  }
  {
    std::vector<uint8_t> b = png;
    b[40] ^= 0xFF;  // inside the image data: its checksum no longer holds
    cases.push_back({"PNG with a flipped byte", b, "damaged PNG"});
  }
  for (const Case& c : cases) {
    Image image;
    std::string error;
    EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), image, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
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
