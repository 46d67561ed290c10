// The window's style and geometry on a real X display (Xvfb, no window
// manager) of the test's own: the style word's frame bits become SDL's
// border and sizing frame, which the offscreen driver cannot show, and the
// switch to full screen and back leaves the window framed where it was.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/window/MainWindow.h"
#include "platform/window/WindowGeometry.h"
#include "platform/window/sdl_window.h"
#include "support/KeepGlDriver.h"
#include "support/VirtualDisplay.h"

extern "C" const char* __lsan_default_options() {
  return "suppressions=" OSTREL_LSAN_SUPPRESSIONS;
}

using namespace Thornwick::win;
using Thornwick::testing::keepGlDriverLoaded;
using Thornwick::testing::VirtualDisplay;

namespace {

// One display for the suite: the video system stays bound to the display it
// was started on.
class X11Geometry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xserver = new VirtualDisplay;
    if (!xserver->selectForVideo()) return;
    started = registerWindowClass();
  }
  static void TearDownTestSuite() {
    // The video system lets go of its X connection before the server goes.
    keepGlDriverLoaded();
    SDL_GL_UnloadLibrary();
    SDL_Quit();
    delete xserver;
    xserver = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(xserver->display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(started);
    window = createWindow("geometry", 100, 100, 320, 180, defWindowProc);
    ASSERT_NE(window, nullptr);
    sdl = sdlWindowOf(window);
  }
  void TearDown() override {
    if (window) destroyWindow(window);
  }
  bool has(Uint32 flag) const { return (SDL_GetWindowFlags(sdl) & flag) == flag; }

  static inline VirtualDisplay* xserver = nullptr;
  static inline bool started = false;
  WindowHandle window = nullptr;
  SDL_Window* sdl = nullptr;
};

}  // namespace

TEST_F(X11Geometry, TheStyleWordSetsTheBorderAndTheSizingFrame) {
  struct Case {
    uint32_t style;
    bool bordered, resizable;
  };
  const Case cases[] = {
      {WS_POPUP, false, false},
      {WS_OVERLAPPEDWINDOW, true, true},
      {WS_CAPTION, true, false},
      {WS_POPUP | WS_THICKFRAME, false, true},
      {WS_OVERLAPPEDWINDOW, true, true},
  };
  EXPECT_FALSE(has(SDL_WINDOW_BORDERLESS));
  EXPECT_TRUE(has(SDL_WINDOW_RESIZABLE));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    setWindowLong(window, GWL_STYLE, c.style);
    EXPECT_EQ(getWindowLong(window, GWL_STYLE), c.style);
    EXPECT_EQ(!has(SDL_WINDOW_BORDERLESS), c.bordered);
    EXPECT_EQ(has(SDL_WINDOW_RESIZABLE), c.resizable);
  }
}

TEST_F(X11Geometry, FullScreenAndBackLeavesTheWindowFramedWhereItWas) {
  const int width = getSystemMetrics(SM_CXSCREEN), height = getSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  RECT saved;
  ASSERT_TRUE(getWindowRect(window, saved));

  // In, as the device goes: popup over the desktop, then the GPU layer's
  // reset makes it full screen.
  const uint32_t style = setWindowLong(window, GWL_STYLE, WS_POPUP);
  EXPECT_EQ(style, WS_OVERLAPPEDWINDOW);
  setWindowPos(window, InsertAfter::Top, 0, 0, width, height, SWP_SHOWWINDOW | SWP_NOZORDER);
  ASSERT_EQ(SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  EXPECT_TRUE(has(SDL_WINDOW_BORDERLESS));
  RECT rect;
  ASSERT_TRUE(getWindowRect(window, rect));
  EXPECT_EQ(rect.right - rect.left, width);
  EXPECT_EQ(rect.bottom - rect.top, height);

  // Out: the saved style, then the saved place and size.
  setWindowLong(window, GWL_STYLE, style);
  setWindowPos(window, InsertAfter::NotTopMost, saved.left, saved.top, saved.right - saved.left,
               saved.bottom - saved.top, SWP_SHOWWINDOW);
  EXPECT_FALSE(has(SDL_WINDOW_FULLSCREEN));
  EXPECT_FALSE(has(SDL_WINDOW_BORDERLESS));
  EXPECT_TRUE(has(SDL_WINDOW_RESIZABLE));
  EXPECT_TRUE(has(SDL_WINDOW_SHOWN));
  ASSERT_TRUE(getWindowRect(window, rect));
  EXPECT_EQ(rect.left, saved.left);
  EXPECT_EQ(rect.top, saved.top);
  EXPECT_EQ(rect.right, saved.right);
  EXPECT_EQ(rect.bottom, saved.bottom);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
}
