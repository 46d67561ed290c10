/*
 * Builds and checks the frame around serialised closures. A CRC-32 table is computed at compile
 * time, and header fields are written by putU32 and read by readU32, both little-endian.
 * unframeCompiledScript checks the tag, then the version, then the exact length, and only then the
 * checksum. BoundedReader feeds the checked payload out in pieces; it holds a span into the
 * caller's buffer, so that buffer must outlive it.
 */
#include "squirrel/stdlib/CompiledFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sqstd {

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Bitwise CRC step over the reflected IEEE polynomial; each table entry is the result for one
    // byte value.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xFFFFFFFFu;
  // Starts from all ones and inverts at the end, so an empty span gives 0.
  for (uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool hasCompiledTag(std::span<const uint8_t> head) {
  // The two header bytes are read as a little-endian 16-bit value.
  return head.size() >= 2 && (head[0] | head[1] << 8) == kCompiledTag;
}

std::vector<uint8_t> frameCompiledScript(std::span<const uint8_t> payload) {
  std::vector<uint8_t> out;
  out.reserve(kCompiledHeaderSize + payload.size());
  out.push_back(kCompiledTag & 0xFF);
  out.push_back(kCompiledTag >> 8);
  out.push_back(kCompiledVersion & 0xFF);
  out.push_back(kCompiledVersion >> 8);
  putU32(out, static_cast<uint32_t>(payload.size()));
  putU32(out, crc32(payload));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

bool unframeCompiledScript(std::span<const uint8_t> file, std::span<const uint8_t>& payload, std::string& error) {
  if (file.size() < kCompiledHeaderSize || !hasCompiledTag(file)) {
    error = "the compiled script is truncated";
    return false;
  }
  if ((file[2] | file[3] << 8) != kCompiledVersion) {
    error = "the compiled script has an unknown version";
    return false;
  }
  uint32_t length = readU32(&file[4]);
  // file.size() is at least 12 here, so the subtraction cannot wrap; a short file and a long one
  // are told apart by their error texts.
  if (file.size() - kCompiledHeaderSize < length) {
    error = "the compiled script is truncated";
    return false;
  }
  if (file.size() - kCompiledHeaderSize > length) {
    error = "the compiled script has trailing bytes";
    return false;
  }
  // payload is set before the checksum test, so after that failure it still views the bytes; only
  // the return value says whether they may be used.
  payload = file.subspan(kCompiledHeaderSize, length);
  if (crc32(payload) != readU32(&file[8])) {
    error = "the compiled script is damaged (checksum mismatch)";
    return false;
  }
  return true;
}

int64_t BoundedReader::read(void* buffer, int64_t size) {
  if (size <= 0) return 0;
  // Hands out what is asked for, up to what is left; once the end is reached every read returns 0.
  size_t n = std::min<size_t>(static_cast<size_t>(size), remaining());
  if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return static_cast<int64_t>(n);
}

}  // namespace sqstd
