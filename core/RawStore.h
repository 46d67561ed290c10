#pragma once
// RawStore: the engine's argument bag, a growable byte buffer of named,
// typed entries carried by messages, requests, script calls and the start-up
// arguments.
//
// Layout (little-endian, entries back to back from `begin`, no padding):
//   u32 tag | key characters | 0 | value
// The value's size follows from the tag (see valueSize); a text is one
// length byte L (characters + 1, 1 to 255), the characters and a 0 byte.
// Entries are unaligned, so every value is moved with memcpy.
//
// What holds: a store never has two entries with one key (a setter refuses
// an existing key whatever its type); a text of 255 characters or more is
// refused; growth is by capacity + 3 x the entry's size. The typed presence
// tests hasB ... hasV4 answer true when NO entry of that type exists, while
// hasT answers whether the key exists at all; scripts rely on both.
#include <cstdint>
#include <string>
#include <string_view>

namespace Thornwick {

class Quaternion;
struct ScriptVec2;
struct ScriptVec3;
struct ScriptVec4;

enum RawTag : uint32_t {
  TagBool = 0x7F7F7F01,
  TagChar = 0x7F7F7F02,
  TagByte = 0x7F7F7F03,
  TagShort = 0x7F7F7F04,
  TagUShort = 0x7F7F7F05,
  TagNone = 0x7F7F7F06,
  TagU32 = 0x7F7F7F07,
  TagInt = 0x7F7F7F08,
  TagFloat = 0x7F7F7F09,
  TagInt64 = 0x7F7F7F0A,
  TagU64 = 0x7F7F7F0B,
  TagDouble = 0x7F7F7F0C,
  TagText = 0x7F7F7F0D,
  TagPointer = 0x7F7F7F0E,
  TagFloat3 = 0x7F7F7F0F,
  TagFloat4 = 0x7F7F7F10,
  TagQuaternion = 0x7F7F7F11,
  TagVec2 = 0x7F7F7F12,
  TagVec3 = 0x7F7F7F13,
  TagVec4 = 0x7F7F7F14,
};

class RawStore {
public:
  RawStore() = default;
  RawStore(const RawStore& other);
  RawStore(RawStore&& other) noexcept;
  RawStore& operator=(const RawStore& other);
  RawStore& operator=(RawStore&& other) noexcept;
  ~RawStore();

  bool setB(std::string_view key, bool value);
  bool setChar(std::string_view key, char value);
  bool setU32(std::string_view key, uint32_t value);
  bool setI(std::string_view key, int32_t value);
  bool setF(std::string_view key, float value);
  bool setT(std::string_view key, std::string_view text);

  // Quaternions are stored w, x, y, z; the vectors x, y (, z (, w)).
  template <class Q> bool setQ(std::string_view key, const Q& q) {
    const float v[4] = {q.w, q.x, q.y, q.z};
    return addTyped(key, v, TagQuaternion);
  }
  template <class V> bool setV2(std::string_view key, const V& vec) {
    const float v[2] = {vec.x, vec.y};
    return addTyped(key, v, TagVec2);
  }
  template <class V> bool setV3(std::string_view key, const V& vec) {
    const float v[3] = {vec.x, vec.y, vec.z};
    return addTyped(key, v, TagVec3);
  }
  template <class V> bool setV4(std::string_view key, const V& vec) {
    const float v[4] = {vec.x, vec.y, vec.z, vec.w};
    return addTyped(key, v, TagVec4);
  }

  // Getters throw Exception(0) without a message when the key is missing
  // or holds another type.
  bool getB(std::string_view key) const;
  char getChar(std::string_view key) const;
  uint32_t getU32(std::string_view key) const;
  int32_t getI(std::string_view key) const;
  float getF(std::string_view key) const;
  std::string getT(std::string_view key) const;

  template <class Q = Quaternion> Q getQ(std::string_view key) const {
    float v[4];
    getFloats(key, TagQuaternion, v, 4);
    Q q;
    q.w = v[0], q.x = v[1], q.y = v[2], q.z = v[3];
    return q;
  }
  template <class V = ScriptVec2> V getV2(std::string_view key) const {
    float v[2];
    getFloats(key, TagVec2, v, 2);
    V r;
    r.x = v[0], r.y = v[1];
    return r;
  }
  template <class V = ScriptVec3> V getV3(std::string_view key) const {
    float v[3];
    getFloats(key, TagVec3, v, 3);
    V r;
    r.x = v[0], r.y = v[1], r.z = v[2];
    return r;
  }
  template <class V = ScriptVec4> V getV4(std::string_view key) const {
    float v[4];
    getFloats(key, TagVec4, v, 4);
    V r;
    r.x = v[0], r.y = v[1], r.z = v[2], r.w = v[3];
    return r;
  }

  // Inverted on purpose: true when the key has no entry of that type.
  bool hasB(std::string_view key) const { return !hasTag(key, TagBool); }
  bool hasI(std::string_view key) const { return !hasTag(key, TagInt); }
  bool hasF(std::string_view key) const { return !hasTag(key, TagFloat); }
  bool hasQ(std::string_view key) const { return !hasTag(key, TagQuaternion); }
  bool hasV2(std::string_view key) const { return !hasTag(key, TagVec2); }
  bool hasV3(std::string_view key) const { return !hasTag(key, TagVec3); }
  bool hasV4(std::string_view key) const { return !hasTag(key, TagVec4); }
  // True when the key has an entry of any type.
  bool hasT(std::string_view key) const { return find(key) != nullptr; }
  bool hasData() const { return begin != end; }

  // The generic setter: `value` points to the value's bytes, or for the text
  // tag to a zero-terminated text.
  bool addTyped(std::string_view key, const void* value, uint32_t tag);

  // The first entry with that key (a pointer to its tag), or null.
  const uint8_t* find(std::string_view key) const;

  // Reallocates to `n` bytes, keeping the entries. Throws Exception(1004)
  // without a message when memory runs out; the old buffer then stays.
  void reserve(uint32_t n);

  void copy(const RawStore& other);
  void release();

  uint32_t usedSize() const { return static_cast<uint32_t>(end - begin); }

  // Bytes of the value an entry with `tag` holds; `value` is needed only for
  // a text, whose size is in its first byte.
  static uint32_t valueSize(uint32_t tag, const uint8_t* value);
  static uint32_t tagOf(const uint8_t* entry);

  uint8_t* begin = nullptr;
  uint8_t* end = nullptr;
  uint32_t capacity = 0;

private:
  bool hasTag(std::string_view key, uint32_t tag) const;
  // The value of `key` if it has `tag`, else throws Exception(0).
  const uint8_t* valueOf(std::string_view key, uint32_t tag) const;
  void getFloats(std::string_view key, uint32_t tag, float* out, int count) const;
  template <class T> T valueAs(std::string_view key, uint32_t tag) const;
};

}  // namespace Thornwick
