/*
 * Pixels go into raw scanlines, which are wrapped in a zlib stream and framed as the IHDR, IDAT
 * and IEND chunks. The zlib stream is the 0x78 0x01 header, stored deflate blocks and a big-endian
 * Adler-32. Each chunk carries a big-endian length and a CRC that crc32 computes over its type and
 * data.
 */
#pragma once
// Writes small RGBA PNG files for tests: one IDAT of stored (uncompressed)
// deflate blocks, so no compressor is needed. Pixels are 0xAARRGGBB, top
// row first.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pngtest {

// Bitwise reflected CRC-32, inverted before and after; passing an earlier result as crc continues
// a running checksum.
inline uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void writePng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                     const std::vector<uint32_t>& argb) {
  // Every row starts with filter type 0, so a row is 1 + 4 × width bytes.
  std::vector<uint8_t> raw;  // filter byte 0, then RGBA, per row
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = argb[y * width + x];
      // 0xAARRGGBB becomes R, G, B, A bytes: 0x80FFFFFF gives FF FF FF 80.
      raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    }
  }
  // 0x7801 is 31 × 991, which satisfies zlib's header check.
  std::vector<uint8_t> z = {0x78, 0x01};
  // The at == 0 test makes empty pixel data still emit one final, empty block.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    // A stored block holds at most 65535 bytes: 100 rows of 200 pixels give 80100 bytes, split
    // into 65535 and 14565.
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    // A header byte of 1 sets BFINAL with BTYPE 00, then LEN and its complement NLEN follow,
    // little-endian.
    z.insert(z.end(), {uint8_t(last ? 1 : 0), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  // Adler-32 runs over the uncompressed bytes, not the block headers.
  for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  const uint32_t adler = b << 16 | a;
  z.insert(z.end(), {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length counts only the data; the CRC covers the type and the data but not the length.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    const uint32_t n = (uint32_t)data.size();
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const uint32_t crc = crc32(body.data(), body.size());
    out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  };
  // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace all 0.
  chunk("IHDR", {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                 uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height), 8, 6, 0, 0, 0});
  chunk("IDAT", z);
  chunk("IEND", {});
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write((const char*)out.data(), (std::streamsize)out.size());
}

}  // namespace pngtest
