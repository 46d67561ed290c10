#pragma once
// GraphicsComponent: what the graphics system asks of every drawable once a
// frame, beside the Component interface (the second base of gfxModel and
// gfxShape).
namespace Thornwick {

class GraphicsComponent {
 public:
  virtual ~GraphicsComponent() = default;
  // This frame's work; dt is the graphics frame step in seconds.
  virtual void update(float dt) = 0;
  // Takes the owner's Transform into what is drawn.
  virtual void syncTransform() = 0;
};

}  // namespace Thornwick
