/*
 * Implements BlobBuffer's stream operations over a byte vector with one position shared by read,
 * write and seek. Writes grow the vector and move the position, reads stop at the end, seeks
 * refuse any target outside [0, len()], and resize pulls the position back when the bytes shrink.
 */
#include "squirrel/stdlib/BlobBuffer.h"

#include <algorithm>
#include <cstring>

namespace sqstd {

int64_t BlobBuffer::read(void* buffer, int64_t size) {
  // Example: length 10, position 8, size 5 reads 2 bytes and leaves the position at 10; a negative
  // size reads nothing.
  int64_t n = std::clamp<int64_t>(len() - pos_, 0, std::max<int64_t>(size, 0));
  if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

int64_t BlobBuffer::write(const void* buffer, int64_t size) {
  if (size <= 0) return 0;
  if (pos_ + size > len()) bytes_.resize(static_cast<size_t>(pos_ + size), 0);
  std::memcpy(bytes_.data() + pos_, buffer, static_cast<size_t>(size));
  pos_ += size;
  return size;
}

bool BlobBuffer::seek(int64_t offset, char origin) {
  int64_t base;
  switch (origin) {
    case 'b': base = 0; break;
    case 'c': base = pos_; break;
    case 'e': base = len(); break;
    default: return false;
  }
  int64_t target = base + offset;
  // A target equal to len() is accepted: it puts the position at the end, ready for appending
  // writes.
  if (target < 0 || target > len()) return false;
  pos_ = target;
  return true;
}

void BlobBuffer::resize(int64_t size) {
  bytes_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
  pos_ = std::min(pos_, len());
}

void BlobBuffer::swap2() {
  for (size_t i = 0; i + 2 <= bytes_.size(); i += 2) std::swap(bytes_[i], bytes_[i + 1]);
}

void BlobBuffer::swap4() {
  for (size_t i = 0; i + 4 <= bytes_.size(); i += 4) {
    std::swap(bytes_[i], bytes_[i + 3]);
    std::swap(bytes_[i + 1], bytes_[i + 2]);
  }
}

}  // namespace sqstd
