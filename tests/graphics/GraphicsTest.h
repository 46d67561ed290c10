#pragma once
// Shared by the renderer's tests: window calls that remember what the device
// asked of them, a device on the recording null Direct3D or on the headless
// GL one, and small DDS files written for a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DX9Device.h"
#include "platform/gpu/Gpu.h"

namespace graphicstest {

using namespace Thornwick;

// A window of 1280x720 client pixels inside a 1296x759 frame at (100, 100),
// on a 1920x1080 screen; every call changes or reports that state and leaves
// a line in `calls`.
class FakeWindow : public DX9DeviceWindow {
 public:
  int screenWidth = 1920, screenHeight = 1080;
  int clientWidth = 1280, clientHeight = 720;
  RECT frame{100, 100, 1396, 859};
  uint32_t style = 0x00CF0000;  // an overlapped window
  int cursor = 0;
  std::vector<std::string> calls;

  int getSystemMetrics(int index) override {
    calls.push_back("GetSystemMetrics " + std::to_string(index));
    return index == SM_CXSCREEN ? screenWidth : index == SM_CYSCREEN ? screenHeight : 0;
  }
  void getClientRect(HWND, RECT& rect) override { rect = {0, 0, clientWidth, clientHeight}; }
  void getWindowRect(HWND, RECT& rect) override { rect = frame; }
  uint32_t setWindowLong(HWND, int index, uint32_t value) override {
    calls.push_back("SetWindowLong " + std::to_string(index) + " " + std::to_string(value));
    uint32_t previous = style;
    style = value;
    return previous;
  }
  void setWindowPos(HWND, InsertAfter after, int x, int y, int width, int height, uint32_t flags) override {
    calls.push_back("SetWindowPos " + std::string(after == InsertAfter::NotTopMost ? "notopmost " : "") +
                    std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                    std::to_string(height) + " " + std::to_string(flags));
    // A popup window's frame is its client area; any other keeps a border
    // of 16 x 39 pixels around the client area.
    const bool popup = style == WS_POPUP;
    frame = {x, y, x + width, y + height};
    clientWidth = popup ? width : width - 16;
    clientHeight = popup ? height : height - 39;
  }
  int showCursor(bool show) override {
    calls.push_back(show ? "ShowCursor 1" : "ShowCursor 0");
    return show ? ++cursor : --cursor;
  }
  void sleep(uint32_t ms) override { calls.push_back("Sleep " + std::to_string(ms)); }
};

// A device on the headless GL Direct3D with a width x height back buffer,
// started; null with the reason in `why` on a machine without headless GL
// (the caller skips its test then).
inline std::unique_ptr<DX9Device> makeHeadlessDevice(UINT width, UINT height, DX9DeviceWindow& window,
                                                     std::string& why) {
  DX9Device::windowState = DisplayWindowState{};
  auto dx = std::make_unique<DX9Device>([=](UINT) { return gpu::createHeadlessDirect3D9(width, height); }, &window);
  try {
    dx->init(nullptr);
  } catch (Exception& e) {
    why = e.getMessage() ? e.getMessage() : "";
    return nullptr;
  }
  return dx;
}

inline std::unique_ptr<DX9Device> makeHeadlessDevice(UINT size, DX9DeviceWindow& window, std::string& why) {
  return makeHeadlessDevice(size, size, window, why);
}

inline int countLines(const std::vector<std::string>& lines, const std::string& prefix) {
  return (int)std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; });
}

// A device on the null Direct3D: nothing is drawn, every call is recorded,
// results can be injected. The window state shared by every device starts
// afresh for each test.
class NullDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DX9Device::windowState = DisplayWindowState{};
    makeDevice();
  }

  void makeDevice(std::vector<D3DDISPLAYMODE> modes = {}) {
    dx = std::make_unique<DX9Device>(
        [modes](UINT sdk) {
          IDirect3D9* d3d = sdk == D3D_SDK_VERSION ? gpu::createNullDirect3D9() : nullptr;
          if (d3d && !modes.empty()) gpu::setAdapterModes(d3d, modes);
          return d3d;
        },
        &window);
    dx->init(nullptr);
  }

  const std::vector<std::string>& deviceCalls() { return gpu::recordedCalls(dx->device); }
  int resets() { return countLines(deviceCalls(), "Reset "); }

  FakeWindow window;
  std::unique_ptr<DX9Device> dx;
};

// Pixels as 0xAARRGGBB, compared channel by channel.
inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 3) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (int)((actual >> shift) & 0xFF), e = (int)((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "got 0x%08X, expected 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// An uncompressed A8R8G8B8 DDS: one 2D image, or six cube faces (+X, -X,
// +Y, -Y, +Z, -Z) one after another; no mips. Pixels are given top row first.
inline void writeDds(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                     bool cube = false) {
  std::vector<uint8_t> out(128, 0);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  std::memcpy(out.data(), "DDS ", 4);
  put(4, 124);
  put(8, 0x1007);
  put(12, height);
  put(16, width);
  put(28, 1);
  put(76, 32);
  put(80, 0x41);
  put(88, 32);
  put(92, 0xFF0000);
  put(96, 0xFF00);
  put(100, 0xFF);
  put(104, 0xFF000000u);
  put(108, 0x1000 | (cube ? 0x8u : 0u));
  if (cube) put(112, 0x200 | 0xFC00);
  for (uint32_t p : argb) {
    out.push_back(p & 0xFF);
    out.push_back((p >> 8) & 0xFF);
    out.push_back((p >> 16) & 0xFF);
    out.push_back(p >> 24);
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write((const char*)out.data(), (std::streamsize)out.size());
}

}  // namespace graphicstest
