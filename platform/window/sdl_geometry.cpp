// The window's geometry, style and cursor on SDL2 (see WindowGeometry.h).
//
// SDL keeps no style word, so the layer keeps one per window, by SDL's
// window id (ids are never reused, so a window made later at the same
// address cannot inherit a stale word). The word is what the window was
// last given; SDL's own flags only carry out its frame bits, and drivers
// without frames (offscreen, dummy) take the word without showing it.
#include <SDL.h>

#include <algorithm>
#include <unordered_map>

#include "platform/window/WindowGeometry.h"
#include "platform/window/sdl_window.h"

namespace Thornwick::win {

namespace {

constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;

std::unordered_map<uint32_t, uint32_t>& styles() {
  static std::unordered_map<uint32_t, uint32_t> byWindowId;
  return byWindowId;
}

bool isFullscreen(SDL_Window* sdl) { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0; }

// The style a window has before anyone set one: what SDL made it.
uint32_t styleFromFlags(SDL_Window* sdl) {
  const Uint32 flags = SDL_GetWindowFlags(sdl);
  if (flags & SDL_WINDOW_BORDERLESS) return WS_POPUP;
  uint32_t style = WS_OVERLAPPEDWINDOW;
  if (!(flags & SDL_WINDOW_RESIZABLE)) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

uint32_t& styleOf(SDL_Window* sdl) {
  auto [entry, added] = styles().try_emplace(SDL_GetWindowID(sdl), 0u);
  if (added) entry->second = styleFromFlags(sdl);
  return entry->second;
}

bool framed(uint32_t style) { return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) != 0; }

// The window manager's frame around the client area: none when full screen,
// or where SDL cannot tell (no window manager, offscreen).
void frameOf(SDL_Window* sdl, int& top, int& left, int& bottom, int& right) {
  top = left = bottom = right = 0;
  if (isFullscreen(sdl) || SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
}

void outerRect(SDL_Window* sdl, RECT& rect) {
  int x = 0, y = 0, width = 0, height = 0, top, left, bottom, right;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &width, &height);
  frameOf(sdl, top, left, bottom, right);
  rect = {x - left, y - top, x + width + right, y + height + bottom};
}

}  // namespace

int getSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  int width = 0, height = 0;
  if (!desktopSize(width, height)) return 0;
  return index == SM_CXSCREEN ? width : height;
}

bool getClientRect(WindowHandle window, RECT& rect) {
  rect = {0, 0, 0, 0};
  SDL_Window* sdl = sdlWindowOf(window);
  if (!sdl) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  rect = {0, 0, width, height};
  return true;
}

bool getWindowRect(WindowHandle window, RECT& rect) {
  rect = {0, 0, 0, 0};
  SDL_Window* sdl = sdlWindowOf(window);
  if (!sdl) return false;
  outerRect(sdl, rect);
  return true;
}

uint32_t getWindowLong(WindowHandle window, int index) {
  SDL_Window* sdl = sdlWindowOf(window);
  if (!sdl || index != GWL_STYLE) return 0;
  return styleOf(sdl);
}

uint32_t setWindowLong(WindowHandle window, int index, uint32_t value) {
  SDL_Window* sdl = sdlWindowOf(window);
  if (!sdl || index != GWL_STYLE) return 0;
  uint32_t& style = styleOf(sdl);
  const uint32_t previous = style;
  style = value;
  // SDL leaves a full-screen window's frame alone; a framed style is a
  // window again, as on Win32, where the frame would appear at once.
  if (framed(value) && isFullscreen(sdl)) SDL_SetWindowFullscreen(sdl, 0);
  SDL_SetWindowBordered(sdl, (value & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(sdl, (value & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  return previous;
}

bool setWindowPos(WindowHandle window, InsertAfter after, int x, int y, int width, int height, uint32_t flags) {
  SDL_Window* sdl = sdlWindowOf(window);
  if (!sdl) return false;
  if (isFullscreen(sdl)) {
    // SDL would keep the new place and size for when the window leaves
    // full screen; Win32 moves the window now.
    RECT now;
    outerRect(sdl, now);
    if (now.left != x || now.top != y || now.right - now.left != width || now.bottom - now.top != height)
      SDL_SetWindowFullscreen(sdl, 0);
  }
  int top, left, bottom, right;
  frameOf(sdl, top, left, bottom, right);
  SDL_SetWindowPosition(sdl, x + left, y + top);
  SDL_SetWindowSize(sdl, std::max(1, width - left - right), std::max(1, height - top - bottom));
  if (flags & SWP_SHOWWINDOW) SDL_ShowWindow(sdl);
  if (!(flags & SWP_NOZORDER)) {
    if (after == InsertAfter::NotTopMost)
      SDL_SetWindowAlwaysOnTop(sdl, SDL_FALSE);
    else
      SDL_RaiseWindow(sdl);
  }
  return true;
}

int showCursor(bool show) {
  static int counter = 0;
  counter += show ? 1 : -1;
  SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return counter;
}

}  // namespace Thornwick::win
