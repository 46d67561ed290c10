/*
 * Forwards each DX9DeviceWindow call unchanged to the window layer function of the same name, and
 * the sleep to the OS clock, so the device's window switching acts on the real window in the game.
 */
#include "graphics/DX9DeviceWindow.h"

#include "platform/os/Clock.h"

namespace Thornwick {

int WindowLayerCalls::getSystemMetrics(int index) { return win::getSystemMetrics(index); }

void WindowLayerCalls::getClientRect(HWND window, RECT& rect) { win::getClientRect(window, rect); }

void WindowLayerCalls::getWindowRect(HWND window, RECT& rect) { win::getWindowRect(window, rect); }

// The previous style comes back, which setDisplayMode keeps for the return to a window.
uint32_t WindowLayerCalls::setWindowLong(HWND window, int index, uint32_t value) {
  return win::setWindowLong(window, index, value);
}

void WindowLayerCalls::setWindowPos(HWND window, InsertAfter after, int x, int y, int width, int height,
                                    uint32_t flags) {
  win::setWindowPos(window, after, x, y, width, height, flags);
}

int WindowLayerCalls::showCursor(bool show) { return win::showCursor(show); }

void WindowLayerCalls::sleep(uint32_t milliseconds) { os::sleepMilliseconds(milliseconds); }

}  // namespace Thornwick
