/*
 * Makes an OpenGL 3.3 core context, either on an SDL window or with no surface through EGL's
 * surfaceless platform, and wraps it in a GlContext whose destructor frees it. onWindow checks
 * that the window was made for OpenGL, creates the context through SDL and checks its version.
 * surfaceless initialises one EGL display for the process, binds the OpenGL API, creates a context
 * and makes it current without surfaces. Both return null with the reason in error.
 */
#include "platform/gpu/gl_context.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace Thornwick::gpu {

namespace {

class SdlContext final : public GlContext {
 public:
  SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlContext() override { SDL_GL_DeleteContext(context_); }
  SDL_Window* window() const override { return window_; }
  void drawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(window_, &width, &height); }
  void swap() override { SDL_GL_SwapWindow(window_); }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

// With no window, drawableSize reports 0 by 0 and swap does nothing.
class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~EglContext() override {
    // The context is released from the thread first, because EGL only defers destroying a context
    // that is still current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    eglReleaseThread();
  }
  SDL_Window* window() const override { return nullptr; }
  void drawableSize(int& width, int& height) const override { width = height = 0; }
  void swap() override {}

 private:
  EGLDisplay display_;
  EGLContext context_;
};

// Reads the context current on this thread, which SDL_GL_CreateContext has just made current.
// GL_MAJOR_VERSION is unknown before GL 3.0, so such a context leaves both values at 0 and fails
// the check.
bool versionAtLeast33() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major > 3 || (major == 3 && minor >= 3);
}

}  // namespace

std::unique_ptr<GlContext> GlContext::onWindow(SDL_Window* window, std::string& error) {
  if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
    error = "the window was not created for OpenGL";
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  // The wrapper is built before the version check, so the early return below deletes the context.
  auto result = std::make_unique<SdlContext>(window, context);
  if (!versionAtLeast33()) {
    error = "OpenGL 3.3 is not available";
    return nullptr;
  }
  return result;
}

std::unique_ptr<GlContext> GlContext::surfaceless(std::string& error) {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform";
    return nullptr;
  }
  // The display stays initialised for the whole process: terminating it
  // unloads the driver, and the next device would load it all again.
  static EGLDisplay display = [] {
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // The lambda runs only once, so a display that fails to initialise stays EGL_NO_DISPLAY and
    // every later call fails too.
    if (d != EGL_NO_DISPLAY && !eglInitialize(d, &major, &minor)) d = EGL_NO_DISPLAY;
    return d;
  }();
  if (display == EGL_NO_DISPLAY) {
    error = "eglInitialize failed";
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL cannot bind OpenGL";
    return nullptr;
  }
  // No config is given, since the context is made current without any surface.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    error = "eglCreateContext failed for OpenGL 3.3 core";
    return nullptr;
  }
  auto result = std::make_unique<EglContext>(display, context);
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    error = "eglMakeCurrent failed";
    return nullptr;
  }
  return result;
}

}  // namespace Thornwick::gpu
