/*
 * Both helpers go through the running Graphics::instance and return null or file nothing when it,
 * or the cache or overlay needed, is absent.
 */
#include "ui/UIOverlay.h"

#include "graphics/Graphics.h"

namespace Thornwick {

DX9Texture* loadUITexture(const std::string& path) {
  Graphics* graphics = Graphics::instance;
  if (!graphics || !graphics->resourceCache) return nullptr;
  return graphics->resourceCache->loadTexture(path).get();
}

void submitSprite(const OverlaySprite& sprite) {
  Graphics* graphics = Graphics::instance;
  if (graphics && graphics->overlay) graphics->overlay->addSprite(sprite);
}

}  // namespace Thornwick
