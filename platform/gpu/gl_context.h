#pragma once
// An OpenGL 3.3 core context, either on an SDL window (which the window layer
// created with SDL_WINDOW_OPENGL after setting the 3.3 core, depth 24,
// stencil 8, double-buffer attributes) or surfaceless through EGL, with no
// window at all. GL entry points come from libepoxy for both.
#include <memory>
#include <string>

struct SDL_Window;

namespace Thornwick::gpu {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // The window, or null for a surfaceless context.
  virtual SDL_Window* window() const = 0;
  virtual void drawableSize(int& width, int& height) const = 0;
  virtual void swap() = 0;

  // Null with the reason in `error` when the context cannot be made.
  static std::unique_ptr<GlContext> onWindow(SDL_Window* window, std::string& error);
  static std::unique_ptr<GlContext> surfaceless(std::string& error);
};

}  // namespace Thornwick::gpu
