#pragma once
// Where the menus and the HUD draw: the running graphics system's 2D overlay
// and its resource cache. Without a graphics system (the menus tested on
// their own) nothing is filed and textures are null.
#include <string>

#include "graphics/OverlayRenderer.h"

namespace Thornwick {

// The cache's texture of that path, loaded on first use; null without a
// cache. The cache keeps it for as long as it lives.
DX9Texture* loadUITexture(const std::string& path);

// Files a copy of the sprite for the next 2D pass.
void submitSprite(const OverlaySprite& sprite);

}  // namespace Thornwick
