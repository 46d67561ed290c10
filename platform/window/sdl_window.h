#pragma once
// For the other platform layers only (the GPU layer draws into the window):
// the SDL window behind a window handle.
#include <SDL.h>

#include "platform/window/MainWindow.h"

namespace Thornwick::win {

SDL_Window* sdlWindowOf(WindowHandle window);

}  // namespace Thornwick::win
