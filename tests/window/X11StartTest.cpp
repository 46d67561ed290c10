// A video system that could not reach its display at the first try (the X
// server refused the connection) starts when the window is made, with the
// set-up the window layer gives it, instead of leaving the start to SDL.
// A program of its own: the video system starts once per process.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include "platform/window/MainWindow.h"
#include "platform/window/sdl_window.h"
#include "support/KeepGlDriver.h"
#include "support/VirtualDisplay.h"

extern "C" const char* __lsan_default_options() {
  return "suppressions=" OSTREL_LSAN_SUPPRESSIONS;
}

using namespace Thornwick::win;
using Thornwick::testing::keepGlDriverLoaded;
using Thornwick::testing::VirtualDisplay;

TEST(X11Start, AVideoSystemThatFailedToStartIsStartedByTheWindow) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", ":", 1);  // names no server
  ASSERT_FALSE(registerWindowClass());
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

  VirtualDisplay xserver;
  ASSERT_TRUE(xserver.selectForVideo()) << "Xvfb did not start";
  WindowHandle window = createWindow("start", 100, 100, 320, 180, defWindowProc);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // The attributes set before the window was made reached it.
  int major = 0;
  EXPECT_EQ(SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major), 0);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_ENABLE);
  destroyWindow(window);
  keepGlDriverLoaded();
  SDL_GL_UnloadLibrary();
  SDL_Quit();
}
