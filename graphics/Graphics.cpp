#include "graphics/Graphics.h"

namespace Thornwick {

void Graphics::init() {}

void Graphics::shutdown() {}

void Graphics::update() {}

std::string Graphics::getName() { return "Graphics"; }

}  // namespace Thornwick
