/*
 * Tests the byte buffers and compiled-script framing of the script library. A blob buffer grows on
 * write and keeps a read/write position that seek and resize keep inside its length. A compiled
 * script is a fixed header plus payload that frameCompiledScript builds and unframeCompiledScript
 * checks, naming one error per kind of damage. The CRC-32 and bounded-reader tests cover the
 * helpers that check and read that payload.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "squirrel/stdlib/BlobBuffer.h"
#include "squirrel/stdlib/CompiledFile.h"

using namespace sqstd;

TEST(BlobBuffer, GrowsOnWriteAndKeepsThePositionInside) {
  // Starts two bytes long, so writing five bytes from position 0 grows it to 5. seek(-2, 'e')
  // counts back from the end to position 3. Seeks past the end, before the start or with an
  // unknown origin fail and leave the position at 5.
  BlobBuffer b(2);
  EXPECT_EQ(b.len(), 2);
  EXPECT_FALSE(b.eos());
  const char text[] = "hello";
  EXPECT_EQ(b.write(text, 5), 5);
  EXPECT_EQ(b.len(), 5);
  EXPECT_TRUE(b.eos());
  EXPECT_TRUE(b.seek(-2, 'e'));
  EXPECT_EQ(b.tell(), 3);
  char out[8] = {};
  EXPECT_EQ(b.read(out, 8), 2);  // short read at the end
  EXPECT_STREQ(out, "lo");
  EXPECT_FALSE(b.seek(1, 'e'));
  EXPECT_FALSE(b.seek(-6, 'c'));
  EXPECT_FALSE(b.seek(0, 'x'));
  EXPECT_EQ(b.tell(), 5);
  // Shrinking to 3 pulls the position back to the new end. Growing to 6 fills the new bytes with
  // zero.
  b.resize(3);
  EXPECT_EQ(b.tell(), 3);
  b.resize(6);
  EXPECT_EQ(b.data()[5], 0);
  EXPECT_EQ(b.read(out, -1), 0);
  EXPECT_EQ(b.write(out, 0), 0);
}

TEST(BlobBuffer, SwapsWholeWordsInPlace) {
  BlobBuffer b;
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
  b.write(bytes, 7);
  // Swaps apply only to whole words: with 7 bytes, swap2 leaves the seventh byte alone and swap4
  // leaves the last three.
  b.swap2();
  EXPECT_EQ(0, std::memcmp(b.data(), "\x02\x01\x04\x03\x06\x05\x07", 7));
  b.swap2();
  b.swap4();
  EXPECT_EQ(0, std::memcmp(b.data(), "\x04\x03\x02\x01\x05\x06\x07", 7));
}

TEST(CompiledFile, FrameRoundTripsAndRefusesDamage) {
  const uint8_t payload[] = {9, 8, 7, 6, 5};
  std::vector<uint8_t> file = frameCompiledScript(payload);
  ASSERT_EQ(file.size(), kCompiledHeaderSize + 5);
  EXPECT_EQ(file[0], 0xFA);
  EXPECT_EQ(file[1], 0xFA);
  EXPECT_TRUE(hasCompiledTag(file));
  std::span<const uint8_t> view;
  std::string error;
  ASSERT_TRUE(unframeCompiledScript(file, view, error)) << error;
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), std::vector<uint8_t>(payload, payload + 5));

  // Every proper prefix, the empty one included, gives the same truncation message.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    EXPECT_FALSE(unframeCompiledScript(std::span(file).first(cut), view, error)) << cut;
    EXPECT_EQ(error, "the compiled script is truncated") << cut;
  }
  std::vector<uint8_t> longer = file;
  longer.push_back(0);
  EXPECT_FALSE(unframeCompiledScript(longer, view, error));
  EXPECT_EQ(error, "the compiled script has trailing bytes");
  std::vector<uint8_t> flipped = file;
  flipped.back() ^= 0x10;
  EXPECT_FALSE(unframeCompiledScript(flipped, view, error));
  EXPECT_EQ(error, "the compiled script is damaged (checksum mismatch)");
  std::vector<uint8_t> version = file;
  // Changing byte 2 must give the version error, not the checksum error.
  version[2] = 2;
  EXPECT_FALSE(unframeCompiledScript(version, view, error));
  EXPECT_EQ(error, "the compiled script has an unknown version");
  // A length field claiming more than the file holds (wrapping included).
  std::vector<uint8_t> huge = file;
  huge[7] = 0xFF;
  EXPECT_FALSE(unframeCompiledScript(huge, view, error));
  EXPECT_EQ(error, "the compiled script is truncated");
}

TEST(CompiledFile, Crc32OfAKnownText) {
  const char* text = "123456789";
  // 0xCBF43926 is the usual CRC-32 check value for these nine digits.
  EXPECT_EQ(crc32(std::span(reinterpret_cast<const uint8_t*>(text), 9)), 0xCBF43926u);
}

TEST(CompiledFile, BoundedReaderNeverReadsPastTheEnd) {
  const uint8_t bytes[] = {1, 2, 3};
  BoundedReader r(bytes);
  uint8_t out[4] = {};
  EXPECT_EQ(r.read(out, 2), 2);
  // Only one of the three bytes is left, so a request for 4 returns 1.
  EXPECT_EQ(r.read(out, 4), 1);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(r.read(out, 4), 0);
  EXPECT_EQ(r.read(out, -5), 0);
}
