/*
 * Keeps typed values under keys in one flat malloc'd buffer and finds them by walking the entries
 * from the start, so a lookup takes time in proportion to the bytes stored. Every setter goes
 * through addTyped, which refuses a key already present and grows the buffer when needed. Getters
 * find the entry, check its tag and copy the value out. A copy duplicates the source buffer at the
 * source's capacity, and a move takes the buffer and leaves the source empty.
 */
#include "core/RawStore.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/Exception.h"

namespace Thornwick {
namespace {

// A key ends at its first 0 byte, as it does once it is stored.
std::string_view storedKey(std::string_view key) {
  // A key "ab\0cd" becomes "ab", so lookups and inserts compare the same zero-ended form that is
  // stored.
  size_t nul = key.find('\0');
  return nul == std::string_view::npos ? key : key.substr(0, nul);
}

// The key starts right after the 4-byte tag.
const uint8_t* keyOf(const uint8_t* entry) { return entry + 4; }

}  // namespace

uint32_t RawStore::valueSize(uint32_t tag, const uint8_t* value) {
  switch (tag) {
    case TagBool:
    case TagChar:
    case TagByte:
      return 1;
    case TagShort:
    case TagUShort:
      return 2;
    case TagU32:
    case TagInt:
    case TagFloat:
      return 4;
    case TagInt64:
    case TagU64:
    case TagDouble:
    case TagPointer:
    case TagVec2:
      return 8;
    case TagText:
      // The first byte L counts the characters plus the 0 byte, so "hi" has L = 3 and takes 1 + 3
      // = 4 bytes.
      return 1u + value[0];
    case TagFloat3:
    case TagVec3:
      return 12;
    case TagFloat4:
    case TagQuaternion:
    case TagVec4:
      return 16;
    // Unknown tags, TagNone among them, have no value bytes, so a walk steps from such an entry's
    // key straight to the next entry.
    default:
      return 0;
  }
}

uint32_t RawStore::tagOf(const uint8_t* entry) {
  uint32_t tag;
  std::memcpy(&tag, entry, 4);
  return tag;
}

RawStore::RawStore(const RawStore& other) { copy(other); }

RawStore::RawStore(RawStore&& other) noexcept
    : begin(std::exchange(other.begin, nullptr)),
      end(std::exchange(other.end, nullptr)),
      capacity(std::exchange(other.capacity, 0)) {}

RawStore& RawStore::operator=(const RawStore& other) {
  if (this != &other) copy(other);
  return *this;
}

RawStore& RawStore::operator=(RawStore&& other) noexcept {
  if (this != &other) {
    release();
    begin = std::exchange(other.begin, nullptr);
    end = std::exchange(other.end, nullptr);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

RawStore::~RawStore() { release(); }

void RawStore::copy(const RawStore& other) {
  if (this == &other) return;
  uint8_t* buffer = nullptr;
  if (other.begin) {
    // The source's capacity is taken, not its used size, so the copy keeps the same spare room.
    buffer = static_cast<uint8_t*>(std::malloc(other.capacity));
    // The throw comes before release, so a failed copy leaves this store as it was.
    if (!buffer) throw Exception(ErrorOutOfMemory);
    std::memcpy(buffer, other.begin, other.usedSize());
  }
  uint32_t used = other.usedSize();
  release();
  begin = buffer;
  // An empty source leaves this store with null pointers and capacity 0.
  end = buffer ? buffer + used : nullptr;
  capacity = buffer ? other.capacity : 0;
}

void RawStore::release() {
  std::free(begin);
  begin = end = nullptr;
  capacity = 0;
}

void RawStore::reserve(uint32_t n) {
  // Shrinking below the used bytes would cut entries in half.
  if (n == capacity || n < usedSize()) return;
  // malloc(0) may return null, which would look like running out of memory, so a zero-byte request
  // allocates one byte.
  auto* buffer = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (!buffer) throw Exception(ErrorOutOfMemory);
  uint32_t used = usedSize();
  if (used) std::memcpy(buffer, begin, used);
  std::free(begin);
  begin = buffer;
  end = buffer + used;
  capacity = n;
}

const uint8_t* RawStore::find(std::string_view key) const {
  if (!begin) return nullptr;
  key = storedKey(key);
  const uint8_t* p = begin;
  while (p < end) {
    const char* k = reinterpret_cast<const char*>(keyOf(p));
    size_t length = std::strlen(k);
    // The lengths are compared first, so a stored "abc" never matches the key "ab".
    if (length == key.size() && std::memcmp(k, key.data(), length) == 0) return p;
    const uint8_t* value = keyOf(p) + length + 1;
    // The next entry starts right after this value, with no padding.
    p = value + valueSize(tagOf(p), value);
  }
  return nullptr;
}

bool RawStore::addTyped(std::string_view key, const void* value, uint32_t tag) {
  key = storedKey(key);
  if (find(key)) return false;
  uint32_t size;
  size_t textLength = 0;
  if (tag == TagText) {
    textLength = std::strlen(static_cast<const char*>(value));
    // L has to fit in its one byte: 254 characters give L = 255 and pass, while 255 characters
    // give 256 and are refused.
    if (textLength + 1 > 255) return false;
    // The value is the length byte plus L bytes.
    size = 1 + static_cast<uint32_t>(textLength + 1);
  } else {
    size = valueSize(tag, nullptr);
  }
  const uint32_t needed = 4 + static_cast<uint32_t>(key.size()) + 1 + size;
  // For example, an int under "hp" in an empty store needs 4 + 2 + 1 + 4 = 11 bytes, so 33 are
  // reserved. A throwing reserve leaves nothing written.
  if (capacity - usedSize() < needed) reserve(capacity + 3 * needed);

  // This is read after any reserve, so it points into the current buffer.
  uint8_t* p = end;
  std::memcpy(p, &tag, 4);
  p += 4;
  std::memcpy(p, key.data(), key.size());
  p += key.size();
  *p++ = 0;
  if (tag == TagText) {
    *p++ = static_cast<uint8_t>(textLength + 1);
    std::memcpy(p, value, textLength);
    p += textLength;
    *p++ = 0;
  } else {
    std::memcpy(p, value, size);
    p += size;
  }
  // End moves only once the whole entry is written, so find never sees a partial entry.
  end = p;
  return true;
}

bool RawStore::setB(std::string_view key, bool value) {
  // Any true value is stored as exactly 1.
  uint8_t byte = value ? 1 : 0;
  return addTyped(key, &byte, TagBool);
}
bool RawStore::setChar(std::string_view key, char value) { return addTyped(key, &value, TagChar); }
bool RawStore::setU32(std::string_view key, uint32_t value) { return addTyped(key, &value, TagU32); }
bool RawStore::setI(std::string_view key, int32_t value) { return addTyped(key, &value, TagInt); }
bool RawStore::setF(std::string_view key, float value) { return addTyped(key, &value, TagFloat); }

bool RawStore::setT(std::string_view key, std::string_view text) {
  // The stored text ends at its first 0 byte, as a C text would.
  std::string z(text.substr(0, text.find('\0')));
  return addTyped(key, z.c_str(), TagText);
}

bool RawStore::hasTag(std::string_view key, uint32_t tag) const {
  const uint8_t* entry = find(key);
  return entry && tagOf(entry) == tag;
}

const uint8_t* RawStore::valueOf(std::string_view key, uint32_t tag) const {
  const uint8_t* entry = find(key);
  if (!entry || tagOf(entry) != tag) throw Exception(0);
  // The value starts past the tag and the key's 0 byte.
  return keyOf(entry) + std::strlen(reinterpret_cast<const char*>(keyOf(entry))) + 1;
}

// Entries are unaligned: values are copied out, never read through a cast.
template <class T>
T RawStore::valueAs(std::string_view key, uint32_t tag) const {
  T value;
  std::memcpy(&value, valueOf(key, tag), sizeof value);
  return value;
}

// Any nonzero stored byte reads as true.
bool RawStore::getB(std::string_view key) const { return *valueOf(key, TagBool) != 0; }

char RawStore::getChar(std::string_view key) const { return valueAs<char>(key, TagChar); }
uint32_t RawStore::getU32(std::string_view key) const { return valueAs<uint32_t>(key, TagU32); }
int32_t RawStore::getI(std::string_view key) const { return valueAs<int32_t>(key, TagInt); }
float RawStore::getF(std::string_view key) const { return valueAs<float>(key, TagFloat); }

std::string RawStore::getT(std::string_view key) const {
  const uint8_t* value = valueOf(key, TagText);
  // This takes L - 1 characters and leaves out the stored 0 byte. L is at least 1 for every text
  // written by addTyped.
  return std::string(reinterpret_cast<const char*>(value + 1), value[0] - 1u);
}

void RawStore::getFloats(std::string_view key, uint32_t tag, float* out, int count) const {
  // The count floats are copied raw, and each caller passes the count that matches its tag: 4 for
  // a quaternion or Vec4, 2 or 3 for the smaller vectors.
  std::memcpy(out, valueOf(key, tag), sizeof(float) * count);
}

}  // namespace Thornwick
