#pragma once
// Builds mesh files byte by byte for the mesh tests: a header, vertex
// records, indices, bones and animations, each appended in file order.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace meshtest {

struct Bytes {
  std::vector<uint8_t> data;

  Bytes& u32(uint32_t v) { return raw(&v, 4); }
  Bytes& i32(int32_t v) { return raw(&v, 4); }
  Bytes& f32(float v) { return raw(&v, 4); }
  Bytes& u8(uint8_t v) { return raw(&v, 1); }
  Bytes& floats(std::initializer_list<float> values) {
    for (float f : values) f32(f);
    return *this;
  }
  Bytes& text(const std::string& s) { return raw(s.data(), s.size()); }
  Bytes& raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
    return *this;
  }
  // A vertex of any type at (x, y, z) facing +z with texture coordinates
  // (u, v); skinned ones follow bone `bone` fully.
  Bytes& vertex(uint32_t type, float x, float y, float z, float u = 0, float v = 0, uint8_t bone = 0) {
    floats({x, y, z, 0, 0, 1, u, v});
    if (type == 2) return *this;
    floats({1, 0, 0, 0, 1, 0});
    if (type == 0) return *this;
    u8(bone).u8(bone).u8(bone).u8(bone);
    return floats({1, 0, 0, 0});
  }
  Bytes& bone(int32_t parent, const std::string& name, float tx = 0) {
    floats({tx, 0, 0, 0, 0, 0, 1});
    floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    u32(77).i32(parent).u32((uint32_t)name.size()).text(name);
    return *this;
  }
  // One animation: a track per bone, `keys` keys each at times 0, 1, ...
  Bytes& animation(const std::string& name, uint32_t tracks, uint32_t keys, float timeScale = 1) {
    u32((uint32_t)name.size()).text(name).u32(12345).u32(tracks);
    for (uint32_t t = 0; t < tracks; ++t) {
      u32(keys);
      for (uint32_t k = 0; k < keys; ++k) floats({k * timeScale, (float)t, 0, 0, 0, 0, 0, 1});
    }
    return *this;
  }

  void write(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write((const char*)data.data(), (std::streamsize)data.size());
  }
};

// A quad of two triangles from (-s, -s) to (s, s) at z, counter-clockwise
// as seen from +z (the opaque pass culls clockwise faces); `reversed` turns
// it the other way.
inline Bytes quad(uint32_t type, float s = 0.5f, float z = 0, bool reversed = false) {
  Bytes b;
  b.u32(type).u32(4).u32(6);
  b.vertex(type, -s, s, z, 0, 0).vertex(type, s, s, z, 1, 0).vertex(type, s, -s, z, 1, 1).vertex(type, -s, -s, z, 0, 1);
  const std::vector<uint32_t> ccw = {0, 3, 2, 0, 2, 1}, cw = {0, 1, 2, 0, 2, 3};
  for (uint32_t i : reversed ? cw : ccw) b.u32(i);
  return b;
}

}  // namespace meshtest
