#pragma once
// The file format of compiled scripts, as `writeclosuretofile` writes them and
// `loadfile`/`dofile` read them. The closure itself is serialised by the VM
// (sq_writeclosure); this wraps it in a frame that lets the loader refuse a
// truncated or damaged file before the VM reads a byte of it:
//
//   offset 0   u16  tag 0xFAFA (bytes FA FA: how the loader tells it from source)
//   offset 2   u16  frame version, 1
//   offset 4   u32  payload length in bytes
//   offset 8   u32  CRC-32 (IEEE) of the payload
//   offset 12  the payload
//
// All numbers are little-endian; a file whose length is not exactly 12 plus
// the payload length is refused, as is one whose checksum does not match.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sqstd {

constexpr uint16_t kCompiledTag = 0xFAFA;
constexpr uint16_t kCompiledVersion = 1;
constexpr size_t kCompiledHeaderSize = 12;
// Larger files are refused unread: no script the game ships comes near this.
constexpr size_t kCompiledMaxSize = 64u << 20;

uint32_t crc32(std::span<const uint8_t> bytes);

// Whether the first bytes carry the compiled-script tag.
bool hasCompiledTag(std::span<const uint8_t> head);

std::vector<uint8_t> frameCompiledScript(std::span<const uint8_t> payload);

// Checks the frame; on success `payload` views the closure's bytes inside `file`.
bool unframeCompiledScript(std::span<const uint8_t> file, std::span<const uint8_t>& payload, std::string& error);

// Hands out a byte range in the pieces a reader asks for and never past its
// end: what sq_readclosure reads the payload through.
class BoundedReader {
 public:
  explicit BoundedReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int64_t read(void* buffer, int64_t size);
  size_t remaining() const { return bytes_.size() - pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace sqstd
