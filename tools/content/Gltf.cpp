/*
 * Serialises a Document of meshes, skins, animations, nodes and materials as glTF 2.0 JSON text,
 * with all binary data embedded in one base64 data URI. Document::write walks each part in turn,
 * checks its counts and indices, and passes its arrays to a Writer. The Writer appends them to one
 * byte buffer and returns accessor indices for the JSON. Problems are recorded rather than thrown,
 * and only the first is kept; when there is one, the caller gets it in error and an empty text.
 * Quaternion helpers in x, y, z, w order and a column-major inverse of a rigid transform complete
 * the file.
 */
#include "tools/content/Gltf.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace content::gltf {

namespace {

// Every accessor gets a buffer view of its own, four-byte aligned, in the
// order the document is written; the views then follow one another in the
// single buffer.
class Writer {
 public:
  // Holds the first problem found; later calls to fail leave it unchanged, so the message points
  // at the first bad part.
  std::string error;

  // A float as JSON: nine significant digits read back to the same float.
  static std::string number(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", (double)f);
    return text;
  }

  std::string floats(const float* values, size_t count) {
    std::string out = "[";
    for (size_t i = 0; i < count; ++i) {
      // A NaN or infinity is recorded as an error but still printed; write later discards the
      // whole text.
      if (!std::isfinite(values[i])) fail("a value that is not a finite number");
      out += (i ? "," : "") + number(values[i]);
    }
    return out + "]";
  }

  void fail(const std::string& what) {
    if (error.empty()) error = what;
  }

  // Appends `bytes` as a new buffer view and an accessor over it; returns
  // the accessor's index. `minMax` adds the bounds the format asks for on
  // positions and animation times.
  int accessor(const void* data, size_t bytes, size_t count, int componentType, const char* type, int components,
               bool minMax, int target = 0, bool normalized = false) {
    while (buffer.size() % 4) buffer.push_back(0);
    // Each view starts on a four-byte boundary after zero padding, so after a 6-byte view the next
    // one starts at byte 8.
    const size_t offset = buffer.size();
    const auto* p = static_cast<const uint8_t*>(data);
    buffer.insert(buffer.end(), p, p + bytes);
    std::string view = "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                       ",\"byteLength\":" + std::to_string(bytes);
    if (target) view += ",\"target\":" + std::to_string(target);
    // There is one view per accessor, so an accessor's bufferView is always the view just added.
    views.push_back(view + "}");
    std::string a = "{\"bufferView\":" + std::to_string(views.size() - 1) +
                    ",\"componentType\":" + std::to_string(componentType) + ",\"count\":" + std::to_string(count) +
                    ",\"type\":\"" + type + "\"";
    if (normalized) a += ",\"normalized\":true";
    // The bounds are read from data as floats, so minMax suits only float arrays. Each component
    // starts at the first element's value and is widened by every element.
    if (minMax && count > 0) {
      const auto* f = static_cast<const float*>(data);
      std::vector<float> lo(f, f + components), hi(f, f + components);
      for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < components; ++c) {
          lo[c] = std::fmin(lo[c], f[i * components + c]);
          hi[c] = std::fmax(hi[c], f[i * components + c]);
        }
      a += ",\"min\":" + floats(lo.data(), lo.size()) + ",\"max\":" + floats(hi.data(), hi.size());
    }
    accessors.push_back(a + "}");
    return (int)accessors.size() - 1;
  }

  std::vector<uint8_t> buffer;
  std::vector<std::string> views, accessors;
};

// The format's codes for component types and buffer targets.
constexpr int kFloat = 5126, kUnsignedByte = 5121, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Quotes and backslashes are escaped, while control characters such as newlines are dropped
    // rather than escaped.
    if ((unsigned char)c < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Every three bytes become four digits, and a short last group is padded with '=', so 4 bytes
  // give 8 characters ending in "==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = (uint32_t)bytes[i] << 16;
    if (i + 1 < bytes.size()) v |= (uint32_t)bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[v & 63] : '=';
  }
  return out;
}

template <class T>
std::string list(const std::vector<T>& items, const char* open = "[", const char* close = "]") {
  std::string out = open;
  // An opening bracket followed by a newline puts each item on a line of its own. For "[", open[1]
  // is the terminating zero and items are joined by a plain comma.
  const char* separator = open[1] == '\n' ? ",\n" : ",";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + std::string(items[i]);
  return out + close;
}

std::string ints(const std::vector<int>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out + "]";
}

}  // namespace

std::string Document::write(std::string& error) const {
  Writer w;
  const int nodeCount = (int)nodes.size();
  // Node indices used by skins, channels, children and the scene must lie in 0..nodeCount-1.
  auto validNode = [&](int n) { return n >= 0 && n < nodeCount; };

  std::vector<std::string> meshTexts;
  for (const Mesh& mesh : meshes) {
    std::vector<std::string> primitiveTexts;
    for (const Primitive& p : mesh.primitives) {
      const size_t n = p.positions.size();
      // Normals and UVs are optional, but each needs one value per position. Joints and weights
      // come in pairs of equal length, each set either empty or one per position.
      if ((!p.normals.empty() && p.normals.size() != n) || (!p.uvs.empty() && p.uvs.size() != n) ||
          p.joints.size() != p.weights.size() || (!p.joints.empty() && p.joints.size() != n) ||
          p.joints1.size() != p.weights1.size() || (!p.joints1.empty() && p.joints1.size() != n))
        w.fail("mesh " + mesh.name + ": its attributes do not all have one value per position");
      // The indices form a triangle list, so their count must be a non-zero multiple of three and
      // each index must be below the position count.
      if (p.indices.empty() || p.indices.size() % 3) w.fail("mesh " + mesh.name + ": no whole triangles");
      for (uint32_t i : p.indices)
        if (i >= n) w.fail("mesh " + mesh.name + ": an index past its positions");
      // Byte sizes follow the element types: 12 bytes for each three-float position or normal, 8
      // for a UV, 4 for four byte-sized joints and 16 for four float weights. Positions get
      // bounds, which the format requires.
      std::string attributes = "{\"POSITION\":" +
                               std::to_string(w.accessor(p.positions.data(), n * 12, n, kFloat, "VEC3", 3, true, kArrayBuffer));
      if (!p.normals.empty())
        attributes += ",\"NORMAL\":" + std::to_string(w.accessor(p.normals.data(), n * 12, n, kFloat, "VEC3", 3, false, kArrayBuffer));
      if (!p.uvs.empty())
        attributes +=
            ",\"TEXCOORD_0\":" + std::to_string(w.accessor(p.uvs.data(), n * 8, n, kFloat, "VEC2", 2, false, kArrayBuffer));
      if (!p.joints.empty()) {
        attributes += ",\"JOINTS_0\":" +
                      std::to_string(w.accessor(p.joints.data(), n * 4, n, kUnsignedByte, "VEC4", 4, false, kArrayBuffer));
        attributes += ",\"WEIGHTS_0\":" +
                      std::to_string(w.accessor(p.weights.data(), n * 16, n, kFloat, "VEC4", 4, false, kArrayBuffer));
      }
      if (!p.joints1.empty()) {
        attributes += ",\"JOINTS_1\":" +
                      std::to_string(w.accessor(p.joints1.data(), n * 4, n, kUnsignedByte, "VEC4", 4, false, kArrayBuffer));
        attributes += ",\"WEIGHTS_1\":" +
                      std::to_string(w.accessor(p.weights1.data(), n * 16, n, kFloat, "VEC4", 4, false, kArrayBuffer));
      }
      std::string text = "{\"attributes\":" + attributes + "}";
      // Indices are 32-bit, 4 bytes each, in an element-array view.
      text += ",\"indices\":" + std::to_string(w.accessor(p.indices.data(), p.indices.size() * 4, p.indices.size(),
                                                          kUnsignedInt, "SCALAR", 1, false, kElementArrayBuffer));
      if (p.material >= 0) {
        // A material index is checked only when one is set; a negative value means no material.
        if (p.material >= (int)materials.size()) w.fail("mesh " + mesh.name + ": a material that is not there");
        text += ",\"material\":" + std::to_string(p.material);
      }
      // Mode 4 is the format's triangle list.
      primitiveTexts.push_back(text + ",\"mode\":4}");
    }
    meshTexts.push_back("{\"name\":" + quoted(mesh.name) + ",\"primitives\":" + list(primitiveTexts) + "}");
  }

  std::vector<std::string> skinTexts;
  for (const Skin& skin : skins) {
    // Inverse bind matrices are optional, but when given there must be one 16-float, 64-byte
    // matrix per joint.
    if (!skin.inverseBind.empty() && skin.inverseBind.size() != skin.joints.size())
      w.fail("skin " + skin.name + ": one inverse bind matrix a joint");
    for (int j : skin.joints)
      if (!validNode(j)) w.fail("skin " + skin.name + ": a joint that is not a node");
    std::string text = "{\"name\":" + quoted(skin.name) + ",\"joints\":" + ints(skin.joints);
    if (!skin.inverseBind.empty())
      text += ",\"inverseBindMatrices\":" + std::to_string(w.accessor(skin.inverseBind.data(), skin.inverseBind.size() * 64,
                                                                      skin.inverseBind.size(), kFloat, "MAT4", 16, false));
    // A negative skeleton leaves the root out of the skin.
    if (skin.skeleton >= 0) text += ",\"skeleton\":" + std::to_string(skin.skeleton);
    skinTexts.push_back(text + "}");
  }

  std::vector<std::string> animationTexts;
  for (const Animation& animation : animations) {
    std::vector<std::string> channels, samplers;
    for (const Channel& c : animation.channels) {
      // Rotations are quaternions with four floats per keyframe; translation and scale take three.
      const int width = c.path == "rotation" ? 4 : 3;
      if (c.path != "translation" && c.path != "rotation" && c.path != "scale")
        w.fail("animation " + animation.name + ": unknown path " + c.path);
      if (c.times.empty() || c.values.size() != c.times.size() * width)
        w.fail("animation " + animation.name + ": a channel whose values do not match its times");
      for (size_t i = 1; i < c.times.size(); ++i)
        if (!(c.times[i] > c.times[i - 1])) w.fail("animation " + animation.name + ": times that do not rise");
      if (!validNode(c.node)) w.fail("animation " + animation.name + ": a channel on a node that is not there");
      // Key times get bounds, as the format asks for animation inputs.
      const int input = w.accessor(c.times.data(), c.times.size() * 4, c.times.size(), kFloat, "SCALAR", 1, true);
      // The output's count is the number of keyframes, not floats: 5 rotation keys are 20 floats
      // with count 5.
      const int output = w.accessor(c.values.data(), c.values.size() * 4, c.times.size(), kFloat,
                                    width == 4 ? "VEC4" : "VEC3", width, false);
      samplers.push_back("{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(output) +
                         ",\"interpolation\":\"LINEAR\"}");
      // Each channel has a sampler of its own, added just before it, so its index is the last one
      // in samplers.
      channels.push_back("{\"sampler\":" + std::to_string(samplers.size() - 1) + ",\"target\":{\"node\":" +
                         std::to_string(c.node) + ",\"path\":\"" + c.path + "\"}}");
    }
    animationTexts.push_back("{\"name\":" + quoted(animation.name) + ",\"channels\":" + list(channels) +
                             ",\"samplers\":" + list(samplers) + "}");
  }

  std::vector<std::string> nodeTexts;
  for (const Node& node : nodes) {
    std::string text = "{\"name\":" + quoted(node.name);
    if (!node.children.empty()) {
      for (int c : node.children)
        if (!validNode(c)) w.fail("node " + node.name + ": a child that is not a node");
      text += ",\"children\":" + ints(node.children);
    }
    if (node.mesh >= 0) {
      if (node.mesh >= (int)meshes.size()) w.fail("node " + node.name + ": a mesh that is not there");
      text += ",\"mesh\":" + std::to_string(node.mesh);
    }
    if (node.skin >= 0) {
      if (node.skin >= (int)skins.size()) w.fail("node " + node.name + ": a skin that is not there");
      text += ",\"skin\":" + std::to_string(node.skin);
    }
    // Default values are left out: no translation, the identity rotation and a unit scale.
    if (node.translation != Vec3{0, 0, 0}) text += ",\"translation\":" + w.floats(node.translation.data(), 3);
    if (node.rotation != Quat{0, 0, 0, 1}) text += ",\"rotation\":" + w.floats(node.rotation.data(), 4);
    if (node.scale != Vec3{1, 1, 1}) text += ",\"scale\":" + w.floats(node.scale.data(), 3);
    nodeTexts.push_back(text + "}");
  }
  // Scene nodes are checked here but are written only with the rest of the text.
  for (int n : sceneNodes)
    if (!validNode(n)) w.fail("the scene names a node that is not there");

  std::vector<std::string> materialTexts;
  // Every material is a plain colour, not metallic and fully rough.
  for (const Material& m : materials)
    materialTexts.push_back("{\"name\":" + quoted(m.name) + ",\"pbrMetallicRoughness\":{\"baseColorFactor\":" +
                            w.floats(m.baseColor.data(), 4) + ",\"metallicFactor\":0,\"roughnessFactor\":1}}");

  // Nothing is written if any check failed; the caller gets the first error and an empty text.
  if (!w.error.empty()) {
    error = w.error;
    return {};
  }

  // One line per top-level entry keeps the text readable and diffable.
  std::string out = "{\n\"asset\":{\"version\":\"2.0\",\"generator\":" + quoted(generator) + "},\n";
  // The single scene is the default one.
  out += "\"scene\":0,\n\"scenes\":[{\"nodes\":" + ints(sceneNodes) + "}],\n";
  out += "\"nodes\":" + list(nodeTexts, "[\n", "\n]") + ",\n";
  // Empty parts are left out, while nodes, accessors, views and the buffer are always written.
  if (!meshTexts.empty()) out += "\"meshes\":" + list(meshTexts, "[\n", "\n]") + ",\n";
  if (!materialTexts.empty()) out += "\"materials\":" + list(materialTexts, "[\n", "\n]") + ",\n";
  if (!skinTexts.empty()) out += "\"skins\":" + list(skinTexts, "[\n", "\n]") + ",\n";
  if (!animationTexts.empty()) out += "\"animations\":" + list(animationTexts, "[\n", "\n]") + ",\n";
  out += "\"accessors\":" + list(w.accessors, "[\n", "\n]") + ",\n";
  out += "\"bufferViews\":" + list(w.views, "[\n", "\n]") + ",\n";
  // byteLength is the size of w.buffer, so it counts the padding between views.
  out += "\"buffers\":[{\"byteLength\":" + std::to_string(w.buffer.size()) +
         ",\"uri\":\"data:application/octet-stream;base64," + base64(w.buffer) + "\"}]\n}\n";
  // Success clears any error left from an earlier call.
  error.clear();
  return out;
}

Quat axisAngle(float ax, float ay, float az, float radians) {
  const float length = std::sqrt(ax * ax + ay * ay + az * az);
  // A zero-length or NaN axis gives the identity rotation.
  if (!(length > 0)) return {0, 0, 0, 1};
  // Dividing by the length normalises the axis: axis (0, 2, 0) at pi/2 gives s = sin(pi/4) / 2 and
  // the quaternion (0, 0.7071, 0, 0.7071).
  const float s = std::sin(radians * 0.5f) / length;
  return {ax * s, ay * s, az * s, std::cos(radians * 0.5f)};
}

Quat multiply(const Quat& a, const Quat& b) {
  // The Hamilton product a times b in x, y, z, w order; rotating by the result applies b first,
  // then a.
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// Treats q as a unit rotation, whose inverse is its transpose. With the identity q and t = (1, 2,
// 3), the result is the identity with translation (-1, -2, -3).
Mat4 inverseRigid(const Vec3& t, const Quat& q) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  // The rotation matrix R (row r, column c), then its transpose as the
  // inverse's rotation and -R^T t as its translation.
  const float R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                         {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                         {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  Mat4 m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[c * 4 + r] = R[c][r];  // inverse(r, c) = R(c, r), stored column-major
  // m[12..14] is the translation column in column-major storage.
  for (int r = 0; r < 3; ++r) m[12 + r] = -(R[0][r] * t[0] + R[1][r] * t[1] + R[2][r] * t[2]);
  // The bottom row stays 0, 0, 0, 1 because m starts zeroed.
  m[15] = 1;
  return m;
}

}  // namespace content::gltf
