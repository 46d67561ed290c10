#include "graphics/DX9DeviceWindow.h"

#include "platform/os/Clock.h"
#include "platform/window/MainWindow.h"

namespace Thornwick {

void TrackedDeviceWindow::startFrom(int clientWidth, int clientHeight) {
  windowRect = {windowRect.left, windowRect.top, windowRect.left + clientWidth, windowRect.top + clientHeight};
}

int TrackedDeviceWindow::getSystemMetrics(int index) {
  int width = 0, height = 0;
  if (!win::desktopSize(width, height)) return 0;
  if (index == SM_CXSCREEN) return width;
  if (index == SM_CYSCREEN) return height;
  return 0;
}

// The game window has no frame of its own on this platform, so its client
// area is the whole window.
void TrackedDeviceWindow::getClientRect(HWND, RECT& rect) {
  rect = {0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
}

void TrackedDeviceWindow::getWindowRect(HWND, RECT& rect) { rect = windowRect; }

uint32_t TrackedDeviceWindow::setWindowLong(HWND, int index, uint32_t value) {
  if (index != GWL_STYLE) return 0;
  uint32_t previous = style;
  style = value;
  return previous;
}

void TrackedDeviceWindow::setWindowPos(HWND, InsertAfter, int x, int y, int width, int height, uint32_t) {
  windowRect = {x, y, x + width, y + height};
}

int TrackedDeviceWindow::showCursor(bool show) { return show ? ++cursorCount : --cursorCount; }

void TrackedDeviceWindow::sleep(uint32_t milliseconds) { os::sleepMilliseconds(milliseconds); }

}  // namespace Thornwick
