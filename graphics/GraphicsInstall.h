#pragma once
// installGraphics: gives the libraries below graphics what they need of it,
// as the physics and sound libraries do for their components: the factory's
// "gfxModel" and "gfxShape" creators and its bone finder, and the script
// classes "gfxShape", "gfxModel" and "Camera" in their places of the shared
// script bindings. The game's executable calls it from a static
// initialiser (graphics/GraphicsInstall.cpp, which also gives the physics
// the models' axes); tests call it themselves.
namespace Thornwick {

void installGraphics();

}  // namespace Thornwick
