#pragma once
// The window's place, size, style and the cursor, in the shape of the Win32
// calls the renderer makes when it switches between a window and full
// screen: the screen size, the client and outer rectangles, the style word,
// SetWindowPos and ShowCursor. Built on SDL2 (sdl_geometry.cpp).
//
// What holds:
// - A window's outer rectangle is its client area plus the frame the window
//   manager draws around it (none where there is no window manager, and none
//   for a popup); SetWindowPos places and sizes that outer rectangle, as
//   Win32 does, so what getWindowRect answers after it is what was set.
// - The style word is the window's own, as last set (or as the window was
//   created: an overlapped window); WS_CAPTION stands for SDL's border,
//   WS_THICKFRAME for its resizable frame.
// - Full screen itself is the GPU layer's (its Reset puts the window on the
//   whole desktop or takes it off). SDL ignores a new frame and defers a new
//   size while a window is full screen, where Win32 applies them at once, so
//   giving a full-screen window a framed style, or another place or size,
//   takes it out of full screen first.
// - The cursor has one display counter for the process, starting at 0; the
//   cursor shows while the counter is 0 or more.
#include <cstdint>

#include "platform/window/MainWindow.h"

#ifndef OSTREL_RECT_DEFINED
#define OSTREL_RECT_DEFINED
struct RECT {
  int32_t left, top, right, bottom;
};
#endif

namespace Thornwick::win {

// getSystemMetrics: the primary screen's width and height.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// getWindowLong / setWindowLong: the style word.
constexpr int GWL_STYLE = -16;

// The style bits (Win32's values). WS_OVERLAPPEDWINDOW is the caption, the
// system menu, the sizing frame and the minimise and maximise boxes.
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;

// setWindowPos flags.
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;

// Where setWindowPos puts the window in the stacking order (unless
// SWP_NOZORDER): on top of the others, or out of the always-on-top band.
enum class InsertAfter { Top, NotTopMost };

// The screen's width or height in pixels; 0 for another index, or when the
// screen cannot be known.
int getSystemMetrics(int index);

// The client area, (0, 0) to its size. False, with an empty rectangle, for
// no window.
bool getClientRect(WindowHandle window, RECT& rect);

// The outer rectangle in desktop coordinates. False, with an empty
// rectangle, for no window.
bool getWindowRect(WindowHandle window, RECT& rect);

// The style word (index GWL_STYLE; 0 for any other index or no window).
uint32_t getWindowLong(WindowHandle window, int index);

// Sets the style word and returns the previous one (0, changing nothing, for
// another index or no window).
uint32_t setWindowLong(WindowHandle window, int index, uint32_t value);

// Puts the outer rectangle at (x, y) with the given size; SWP_SHOWWINDOW
// also shows the window. False for no window.
bool setWindowPos(WindowHandle window, InsertAfter after, int x, int y, int width, int height, uint32_t flags);

// Adds 1 to the display counter (show) or takes 1 from it, and returns it.
int showCursor(bool show);

}  // namespace Thornwick::win
