#pragma once
// The window calls the device makes when it switches between a window and
// full screen, in the shape of the Win32 calls it was written against:
// the screen size, the client and outer rectangles, the window style, the
// window's place and size, the cursor and a short sleep.
//
// The device reaches the window only through this interface, so that tests
// can watch every size and style it hands over. In the game it is
// WindowLayerCalls, which hands each call to the window layer
// (platform/window/WindowGeometry.h) on the real window, and the sleep to the
// OS layer.
#include <cstdint>

#include "platform/gpu/d3d9.h"
#include "platform/window/WindowGeometry.h"

namespace Thornwick {

using win::GWL_STYLE;
using win::InsertAfter;
using win::SM_CXSCREEN;
using win::SM_CYSCREEN;
using win::SWP_NOZORDER;
using win::SWP_SHOWWINDOW;
using win::WS_OVERLAPPEDWINDOW;
using win::WS_POPUP;

class DX9DeviceWindow {
 public:
  virtual ~DX9DeviceWindow() = default;
  virtual int getSystemMetrics(int index) = 0;
  virtual void getClientRect(HWND window, RECT& rect) = 0;
  virtual void getWindowRect(HWND window, RECT& rect) = 0;
  // Returns the previous value.
  virtual uint32_t setWindowLong(HWND window, int index, uint32_t value) = 0;
  virtual void setWindowPos(HWND window, InsertAfter after, int x, int y, int width, int height,
                            uint32_t flags) = 0;
  // Returns the display counter after the call, as ShowCursor does.
  virtual int showCursor(bool show) = 0;
  virtual void sleep(uint32_t milliseconds) = 0;
};

// The window calls of the running game (see above).
class WindowLayerCalls : public DX9DeviceWindow {
 public:
  int getSystemMetrics(int index) override;
  void getClientRect(HWND window, RECT& rect) override;
  void getWindowRect(HWND window, RECT& rect) override;
  uint32_t setWindowLong(HWND window, int index, uint32_t value) override;
  void setWindowPos(HWND window, InsertAfter after, int x, int y, int width, int height,
                    uint32_t flags) override;
  int showCursor(bool show) override;
  void sleep(uint32_t milliseconds) override;
};

}  // namespace Thornwick
