#pragma once
// The window calls the device makes when it switches between a window and
// full screen, in the shape of the Win32 calls it was written against:
// the screen size, the client and outer rectangles, the window style, the
// window's place and size, the cursor and a short sleep.
//
// The device reaches the window only through this interface, so that tests
// can watch every size and style it hands over. The built-in implementation
// (deviceWindowCalls) keeps the window's geometry itself: the window layer
// offers no rectangle, style or cursor calls, and on this platform the
// visible switch to and from full screen is made by the GPU layer's Reset
// from the presentation parameters. What it answers is therefore what the
// device last set, starting from the client size the device was created on.
#include <cstdint>

#include "platform/gpu/d3d9.h"

namespace Thornwick {

// Win32's values for the calls below.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int GWL_STYLE = -16;
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;

// Where SetWindowPos puts the window in the stacking order.
enum class InsertAfter { None, NotTopMost };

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

// The window calls of the running game (see above). The client size it
// starts from is given once the device knows it.
class TrackedDeviceWindow : public DX9DeviceWindow {
 public:
  void startFrom(int clientWidth, int clientHeight);

  int getSystemMetrics(int index) override;
  void getClientRect(HWND window, RECT& rect) override;
  void getWindowRect(HWND window, RECT& rect) override;
  uint32_t setWindowLong(HWND window, int index, uint32_t value) override;
  void setWindowPos(HWND window, InsertAfter after, int x, int y, int width, int height,
                    uint32_t flags) override;
  int showCursor(bool show) override;
  void sleep(uint32_t milliseconds) override;

 private:
  RECT windowRect{0, 0, 0, 0};
  uint32_t style = WS_OVERLAPPEDWINDOW;
  int cursorCount = 0;
};

}  // namespace Thornwick
