// The window's place, size, style and cursor on SDL's offscreen driver: what
// SetWindowPos sets is what the rectangles and SDL then say, the style word
// keeps what it was given and takes a framed window out of full screen, and
// the cursor follows its display counter.
#include <gtest/gtest.h>

#include "platform/window/MainWindow.h"
#include "platform/window/WindowGeometry.h"
#include "platform/window/sdl_window.h"

using namespace Thornwick::win;

namespace {

class WindowGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registerWindowClass());
    window = createWindow("geometry", 100, 100, 320, 180, defWindowProc);
    ASSERT_NE(window, nullptr);
    sdl = sdlWindowOf(window);
  }
  void TearDown() override {
    if (window) destroyWindow(window);
  }
  bool fullscreen() const { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0; }
  RECT outer() {
    RECT rect;
    EXPECT_TRUE(getWindowRect(window, rect));
    return rect;
  }

  WindowHandle window = nullptr;
  SDL_Window* sdl = nullptr;
};

void expectRect(const RECT& rect, int left, int top, int right, int bottom) {
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, right);
  EXPECT_EQ(rect.bottom, bottom);
}

}  // namespace

TEST_F(WindowGeometry, SystemMetricsGiveTheDesktopSize) {
  int width = 0, height = 0;
  ASSERT_TRUE(desktopSize(width, height));
  EXPECT_EQ(getSystemMetrics(SM_CXSCREEN), width);
  EXPECT_EQ(getSystemMetrics(SM_CYSCREEN), height);
  EXPECT_EQ(getSystemMetrics(2), 0);
  EXPECT_EQ(getSystemMetrics(-1), 0);
}

TEST_F(WindowGeometry, RectanglesStartFromTheCreatedWindow) {
  RECT client;
  ASSERT_TRUE(getClientRect(window, client));
  expectRect(client, 0, 0, 320, 180);
  // No window manager, so no frame: the outer rectangle is the client area.
  expectRect(outer(), 100, 100, 420, 280);
}

TEST_F(WindowGeometry, SetWindowPosPlacesAndSizesTheWindow) {
  struct Case {
    InsertAfter after;
    int x, y, width, height;
    uint32_t flags;
    bool shown;
  };
  const Case cases[] = {
      {InsertAfter::Top, 0, 0, 1024, 768, SWP_SHOWWINDOW | SWP_NOZORDER, true},
      {InsertAfter::NotTopMost, 40, 30, 800, 600, SWP_SHOWWINDOW, true},
      {InsertAfter::Top, 7, 9, 200, 100, SWP_NOZORDER, false},
      {InsertAfter::NotTopMost, -20, 50, 640, 360, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    SDL_HideWindow(sdl);
    ASSERT_TRUE(setWindowPos(window, c.after, c.x, c.y, c.width, c.height, c.flags));
    expectRect(outer(), c.x, c.y, c.x + c.width, c.y + c.height);
    RECT client;
    ASSERT_TRUE(getClientRect(window, client));
    expectRect(client, 0, 0, c.width, c.height);
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    SDL_GetWindowPosition(sdl, &x, &y);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0, c.shown);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_ALWAYS_ON_TOP);
  }
}

TEST_F(WindowGeometry, NoWindowAnswersNothing) {
  RECT rect{1, 2, 3, 4};
  EXPECT_FALSE(getClientRect(nullptr, rect));
  expectRect(rect, 0, 0, 0, 0);
  rect = {1, 2, 3, 4};
  EXPECT_FALSE(getWindowRect(nullptr, rect));
  expectRect(rect, 0, 0, 0, 0);
  EXPECT_EQ(getWindowLong(nullptr, GWL_STYLE), 0u);
  EXPECT_EQ(setWindowLong(nullptr, GWL_STYLE, WS_POPUP), 0u);
  EXPECT_FALSE(setWindowPos(nullptr, InsertAfter::Top, 0, 0, 10, 10, SWP_SHOWWINDOW));
}

TEST_F(WindowGeometry, TheStyleWordKeepsWhatItWasGiven) {
  // The window layer makes an overlapped window: framed and resizable.
  EXPECT_EQ(getWindowLong(window, GWL_STYLE), WS_OVERLAPPEDWINDOW);
  struct Step {
    int index;
    uint32_t value, previous, after;
  };
  const Step steps[] = {
      {GWL_STYLE, WS_POPUP, WS_OVERLAPPEDWINDOW, WS_POPUP},
      {-20, 0x8u, 0u, WS_POPUP},  // another word: nothing changes
      {GWL_STYLE, WS_OVERLAPPEDWINDOW, WS_POPUP, WS_OVERLAPPEDWINDOW},
      {GWL_STYLE, WS_CAPTION, WS_OVERLAPPEDWINDOW, WS_CAPTION},
      {GWL_STYLE, WS_OVERLAPPEDWINDOW, WS_CAPTION, WS_OVERLAPPEDWINDOW},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    EXPECT_EQ(setWindowLong(window, s.index, s.value), s.previous);
    EXPECT_EQ(getWindowLong(window, GWL_STYLE), s.after);
  }
  // Each window has its own word.
  WindowHandle other = createWindow("other", 0, 0, 64, 64, defWindowProc);
  ASSERT_NE(other, nullptr);
  setWindowLong(window, GWL_STYLE, WS_POPUP);
  EXPECT_EQ(getWindowLong(other, GWL_STYLE), WS_OVERLAPPEDWINDOW);
  destroyWindow(other);
}

TEST_F(WindowGeometry, AFramedStyleOrANewPlaceTakesTheWindowOutOfFullScreen) {
  int desktopWidth = 0, desktopHeight = 0;
  ASSERT_TRUE(desktopSize(desktopWidth, desktopHeight));
  // Full screen as the device enters it: a popup over the whole desktop,
  // then full screen from the GPU layer's reset.
  EXPECT_EQ(setWindowLong(window, GWL_STYLE, WS_POPUP), WS_OVERLAPPEDWINDOW);
  setWindowPos(window, InsertAfter::Top, 0, 0, desktopWidth, desktopHeight, SWP_SHOWWINDOW | SWP_NOZORDER);
  ASSERT_EQ(SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  ASSERT_TRUE(fullscreen());

  struct Case {
    const char* what;
    uint32_t style;  // 0: setWindowPos to `rect` instead
    RECT rect;
    bool staysFullscreen;
  };
  const Case cases[] = {
      {"popup style", WS_POPUP, {}, true},
      {"the whole desktop again", 0, {0, 0, desktopWidth, desktopHeight}, true},
      {"overlapped style", WS_OVERLAPPEDWINDOW, {}, false},
      {"caption only", WS_CAPTION, {}, false},
      {"sizing frame only", WS_POPUP | WS_THICKFRAME, {}, false},
      {"another place", 0, {10, 20, 330, 200}, false},
      {"another size", 0, {0, 0, 640, 480}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
    if (c.style) {
      setWindowLong(window, GWL_STYLE, c.style);
      EXPECT_EQ(getWindowLong(window, GWL_STYLE), c.style);
    } else {
      setWindowPos(window, InsertAfter::Top, c.rect.left, c.rect.top, c.rect.right - c.rect.left,
                   c.rect.bottom - c.rect.top, SWP_NOZORDER);
      // Applied now, not kept for later.
      expectRect(outer(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    }
    EXPECT_EQ(fullscreen(), c.staysFullscreen);
  }

  // Back to the window as the device restores it: style, then place.
  ASSERT_EQ(SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  setWindowLong(window, GWL_STYLE, WS_OVERLAPPEDWINDOW);
  setWindowPos(window, InsertAfter::NotTopMost, 100, 100, 320, 180, SWP_SHOWWINDOW);
  EXPECT_FALSE(fullscreen());
  expectRect(outer(), 100, 100, 420, 280);
}

TEST(Cursor, ShowsWhileTheDisplayCounterIsNotNegative) {
  ASSERT_TRUE(registerWindowClass());
  struct Step {
    bool show;
    int counter;
  };
  // From the counter's start at 0: hidden below 0, shown again only once
  // every hide has been matched.
  const Step steps[] = {{false, -1}, {false, -2}, {true, -1}, {true, 0}, {true, 1}, {false, 0}, {false, -1},
                        {true, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.counter);
    EXPECT_EQ(showCursor(s.show), s.counter);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), s.counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  }
}
