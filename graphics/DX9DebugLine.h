#pragma once
// DX9DebugLine: the lines scripts ask for through Graphics::drawLine, kept
// by colour (the caller's value) as pairs of points, with the shaders
// "dx9debugline.vs" / ".ps" and a 24576-byte dynamic default-pool buffer
// made ready for drawing them. The graphics frame empties the store once per
// frame, so lines asked for every frame do not pile up for the whole run.
// The shaders and the buffer belong to the resource cache.
#include <map>
#include <vector>

#include "core/math/Vector.h"
#include "graphics/DX9ResourceCache.h"

namespace Thornwick {

class DX9Device;

class DX9DebugLine {
 public:
  static constexpr uint32_t kBufferBytes = 24576;

  explicit DX9DebugLine(DX9Device& device);

  // Appends from, then to, to the list of that colour.
  void addLine(const Vec3& from, const Vec3& to, int colour);
  void clear();

  DX9Device& device;
  DX9PixelShader* pixelShader = nullptr;
  DX9VertexShader* vertexShader = nullptr;
  VertexBufferRef vertexBuffer;
  std::map<int, std::vector<Vec3>> lines;
};

}  // namespace Thornwick
