#pragma once
// Shared by the overlay's tests: the 2D pass in the order the graphics frame
// runs it.
#include "graphics/OverlayRenderer.h"

namespace graphicstest {

inline void runOverlayPass(Thornwick::OverlayRenderer& overlay) {
  overlay.set2DStates();
  overlay.drawScreenQuads();
  overlay.drawSprites();
  overlay.setTextShaders();
  overlay.drawText();
  overlay.clearRequests();
}

}  // namespace graphicstest
