// The window back end on SDL2. SDL has one event queue for the process; the
// pump here takes events off it only when asked (peekMessage), turns each
// into the messages Win32 would have queued (sdl_translate.cpp), and hands
// them out one by one. Events for no known window go to the first window
// (SDL_QUIT names none); the windows live until destroyed or until the
// process ends.
//
// The OpenGL library is loaded with the video system and stays loaded until
// the process ends. SDL unloads it with the last OpenGL window, and Mesa's
// EGL driver then leaves allocations behind in the unloaded module, which
// LeakSanitizer reports as leaks nobody can name; holding it costs nothing.
// For the same reason the video system is not shut down at exit.
#include <SDL.h>

#include <cstdio>
#include <deque>
#include <memory>

#include "platform/window/MainWindow.h"
#include "platform/window/sdl_translate.h"
#include "platform/window/sdl_window.h"

namespace Thornwick::win {

struct NativeWindow {
  SDL_Window* sdl = nullptr;
  uint32_t id = 0;
  WindowProc procedure = nullptr;
};

namespace {

struct Pump {
  bool videoStarted = false;
  std::vector<std::unique_ptr<NativeWindow>> windows;
  EventTranslator translator;
  std::deque<QueuedMessage> pending;

  NativeWindow* find(uint32_t id) {
    if (windows.empty()) return nullptr;
    if (id == 0) return windows.front().get();
    for (auto& w : windows)
      if (w->id == id) return w.get();
    return nullptr;
  }

  ~Pump() {
    for (auto& w : windows) SDL_DestroyWindow(w->sdl);
    windows.clear();
  }
};

Pump& pump() {
  static Pump instance;
  return instance;
}

}  // namespace

bool registerWindowClass() {
  Pump& p = pump();
  if (p.videoStarted) return true;
  // Closing the window is a message to the engine, not a second quit event.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window: the video system could not start: %s\n", SDL_GetError());
    return false;
  }
  p.videoStarted = true;
  // Drivers without OpenGL (dummy) refuse; window creation then says why.
  SDL_GL_LoadLibrary(nullptr);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  return true;
}

bool desktopSize(int& width, int& height) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  width = mode.w;
  height = mode.h;
  return true;
}

WindowHandle createWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                          WindowProc procedure) {
  // A video system that failed to start (a display that refused the first
  // connection) is tried once more here, not left to SDL_CreateWindow's own
  // start, which would skip registerWindowClass's set-up and come after the
  // attributes below (which need a started video system).
  if (!pump().videoStarted && !registerWindowClass()) return nullptr;
  // Attributes apply to the next window created; the GPU layer's context
  // must find them on this one.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // An overlapped window: it has a frame and can be resized.
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
  SDL_Window* sdl = SDL_CreateWindow(title, x, y, clientWidth, clientHeight, flags);
  if (!sdl) {
    std::fprintf(stderr, "window: the window could not be created: %s\n", SDL_GetError());
    return nullptr;
  }
  auto window = std::make_unique<NativeWindow>();
  window->sdl = sdl;
  window->id = SDL_GetWindowID(sdl);
  window->procedure = procedure;
  Pump& p = pump();
  p.windows.push_back(std::move(window));
  SDL_StartTextInput();
  return p.windows.back().get();
}

void showWindow(WindowHandle window, int cmdShow) {
  if (!window) return;
  if (cmdShow == 0)
    SDL_HideWindow(window->sdl);
  else
    SDL_ShowWindow(window->sdl);
}

void destroyWindow(WindowHandle window) {
  if (!window) return;
  Pump& p = pump();
  std::erase_if(p.pending, [window](const QueuedMessage& m) { return m.window == window; });
  SDL_DestroyWindow(window->sdl);
  std::erase_if(p.windows, [window](const auto& w) { return w.get() == window; });
  if (p.windows.empty()) SDL_StopTextInput();
}

bool peekMessage(QueuedMessage& message) {
  Pump& p = pump();
  if (!p.videoStarted) return false;
  std::vector<TranslatedMessage> translated;
  SDL_Event event;
  while (p.pending.empty() && SDL_PollEvent(&event)) {
    translated.clear();
    p.translator.translate(event, translated, SDL_GetKeyboardFocus() != nullptr);
    for (TranslatedMessage& t : translated) {
      NativeWindow* target = p.find(t.windowId);
      if (!target) continue;
      p.pending.push_back({target, t.message, t.wParam, t.lParam, std::move(t.files)});
    }
  }
  if (p.pending.empty()) return false;
  message = std::move(p.pending.front());
  p.pending.pop_front();
  return true;
}

LResult dispatchMessage(QueuedMessage& message) {
  NativeWindow* window = message.window;
  if (!window || !window->procedure) return 0;
  WParam wParam = message.wParam;
  if (message.message == WM_DROPFILES) wParam = reinterpret_cast<WParam>(&message.files);
  return window->procedure(window, message.message, wParam, message.lParam);
}

LResult defWindowProc(WindowHandle, Message, WParam, LParam) { return 0; }

uint32_t dragQueryFile(WParam drop, uint32_t index, std::string* name) {
  const auto* files = reinterpret_cast<const std::vector<std::string>*>(drop);
  if (!files) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<uint32_t>(files->size());
  if (index >= files->size()) return 0;
  if (name) *name = (*files)[index];
  return static_cast<uint32_t>((*files)[index].size());
}

void dragFinish(WParam) {}

void trackMouseEvent(WindowHandle) {}

SDL_Window* sdlWindowOf(WindowHandle window) { return window ? window->sdl : nullptr; }

}  // namespace Thornwick::win
