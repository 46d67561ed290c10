/*
 * Sets up the store for debug lines: the constructor takes both shaders and a dynamic, write-only,
 * default-pool buffer from the device's resource cache, and addLine files point pairs by colour
 * until clear empties them.
 */
#include "graphics/DX9DebugLine.h"

#include "graphics/DX9Device.h"

namespace Thornwick {

DX9DebugLine::DX9DebugLine(DX9Device& device) : device(device) {
  // Needs DX9Device::init to have run, since resourceCache stays null until then.
  DX9ResourceCache& cache = *device.resourceCache;
  pixelShader = static_cast<DX9PixelShader*>(cache.getShader("dx9debugline.ps"));
  vertexShader = static_cast<DX9VertexShader*>(cache.getShader("dx9debugline.vs"));
  vertexBuffer = cache.createVertexBuffer(kBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
}

void DX9DebugLine::addLine(const Vec3& from, const Vec3& to, int colour) {
  // The map's operator[] makes an empty list the first time a colour is seen, so any int is
  // accepted.
  std::vector<Vec3>& points = lines[colour];
  points.push_back(from);
  points.push_back(to);
}

void DX9DebugLine::clear() { lines.clear(); }

}  // namespace Thornwick
