#pragma once
// A blob's bytes: a buffer that grows when written past its end, with a
// position that always stays within [0, size].
#include <cstddef>
#include <cstdint>
#include <vector>

#include "squirrel/stdlib/Stream.h"

namespace sqstd {

class BlobBuffer : public Stream {
 public:
  explicit BlobBuffer(int64_t size = 0) : bytes_(static_cast<size_t>(size), 0) {}

  int64_t read(void* buffer, int64_t size) override;
  int64_t write(const void* buffer, int64_t size) override;
  bool seek(int64_t offset, char origin) override;
  int64_t tell() override { return pos_; }
  int64_t len() override { return static_cast<int64_t>(bytes_.size()); }
  bool eos() override { return pos_ >= len(); }
  bool flush() override { return true; }

  // New bytes are zero; the position is pulled back when the blob shrinks.
  void resize(int64_t size);
  // Byte-swaps every whole 16- or 32-bit word in place; a tail is left alone.
  void swap2();
  void swap4();

  uint8_t* data() { return bytes_.data(); }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  int64_t pos_ = 0;
};

}  // namespace sqstd
