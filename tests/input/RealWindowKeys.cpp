// Keys pressed in the real game window reach the key-state table: a virtual
// X display (Xvfb) of the test's own, the window system's real window on it,
// and xdotool typing into that window as a user would.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/Core.h"
#include "core/Window.h"
#include "InputFixture.h"
#include "platform/window/sdl_window.h"
#include "support/KeepGlDriver.h"
#include "support/VirtualDisplay.h"

extern "C" const char* __lsan_default_options() {
  return "suppressions=" OSTREL_LSAN_SUPPRESSIONS;
}

namespace Thornwick {
namespace {

using testing::stateOf;
using testing::keepGlDriverLoaded;
using testing::VirtualDisplay;

// One display, one window and one input system for the whole suite: the
// video system stays bound to the display it was started on.
class RealWindowKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xserver = new VirtualDisplay;
    if (!xserver->selectForVideo()) return;
    window = new Window(0, 0, 1);
    window->init();
    if (!windowHandle) return;
    input = new Input;
    input->init();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win::sdlWindowOf(windowHandle), &info))
      xid = std::to_string(info.info.x11.window);
  }

  static void TearDownTestSuite() {
    if (input) input->shutdown();
    delete input;
    delete window;
    // The video system lets go of its X connection before the server goes
    // (the window layer loaded OpenGL when it started video; that is undone
    // first, or its record would outlive the shut-down).
    keepGlDriverLoaded();
    SDL_GL_UnloadLibrary();
    SDL_Quit();
    delete xserver;
    input = nullptr;
    window = nullptr;
    xserver = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(xserver->display.empty()) << "Xvfb did not start";
    ASSERT_NE(windowHandle, nullptr);
    ASSERT_FALSE(xid.empty());
    core.running = true;  // the window routes messages only while the core runs
    frames([] { return false; }, 10);
    inputState() = InputState{};
    // A window not yet viewable refuses the focus; ask again a few times.
    bool focused = false;
    for (int attempt = 0; attempt < 3 && !focused; ++attempt)
      focused = xserver->xdotool("windowfocus --sync " + xid) == 0;
    ASSERT_TRUE(focused);
  }

  void TearDown() override {
    core.running = false;
    inputState() = InputState{};
    core.eventHandler.clearQueue();
  }

  // Runs frames (queued messages, window pump, input update) until `done`
  // holds after a frame's window pump, or `budget` frames have run. Without
  // a budget only a minute ends the wait: the X server of a busy machine can
  // be slow to deliver what xdotool sent, and the minute only ends a wait
  // for something that never comes.
  bool frames(const std::function<bool()>& done, int budget = 0) {
    const Uint64 giveUp = SDL_GetTicks64() + 60000;
    for (int i = 0; budget == 0 ? SDL_GetTicks64() < giveUp : i < budget; ++i) {
      ++core.frameNumber;
      core.eventHandler.update();
      window->update();
      if (done()) return true;
      input->update();
      SDL_Delay(5);
    }
    return false;
  }

  int type(const std::string& arguments) { return xserver->xdotool(arguments); }

  static inline VirtualDisplay* xserver = nullptr;
  static inline Window* window = nullptr;
  static inline Input* input = nullptr;
  static inline std::string xid;
  Core& core = Core::instance();
};

TEST_F(RealWindowKeys, KeyPressesReachTheKeyStates) {
  // (xdotool key, key name); for Alt the poll finds the key down in the frame
  // of its key-down, so it is held after the update, not released.
  for (auto [xkey, name] : {std::pair{"a", "INPUT_KB_A"}, std::pair{"alt", "INPUT_KB_ALT"}}) {
    ASSERT_EQ(type(std::string("keydown ") + xkey), 0);
    EXPECT_TRUE(frames([&] { return stateOf(name) == KeyState::Pressed; })) << name;
    input->update();
    EXPECT_EQ(stateOf(name), KeyState::Held) << name;
    ASSERT_EQ(type(std::string("keyup ") + xkey), 0);
    EXPECT_TRUE(frames([&] { return stateOf(name) == KeyState::Released; })) << name;
    input->update();
    EXPECT_EQ(stateOf(name), KeyState::Up) << name;
  }

  ASSERT_EQ(type("keydown KP_Add keydown shift"), 0);
  EXPECT_TRUE(frames([] {
    return stateOf("INPUT_KB_NUMBLOCK_PLUS") == KeyState::Pressed &&
           stateOf("INPUT_KB_SHIFT") == KeyState::Pressed;
  }));
  type("keyup shift keyup KP_Add");
}

TEST_F(RealWindowKeys, TypedTextReachesTypewriter) {
  // Typed, not held: a character is a message of its own, sent when its key
  // goes down, so characters typed within one frame all arrive, in order;
  // a held key would type again once the server's auto-repeat starts.
  testing::TypedCharacters console;
  ASSERT_EQ(type("type hi"), 0);
  ASSERT_EQ(type("key Return BackSpace"), 0);
  EXPECT_TRUE(frames([&] { return console.typed.size() >= 4; }));
  EXPECT_EQ(console.typed, "hi\r\b");
}

TEST_F(RealWindowKeys, MouseButtonsReachTheKeyStates) {
  ASSERT_EQ(type("mousemove --window " + xid + " 20 20 mousedown 1"), 0);
  EXPECT_TRUE(frames([] { return stateOf("INPUT_MS_LBUTTON") == KeyState::Pressed; }));
  ASSERT_EQ(type("mouseup 1"), 0);
  EXPECT_TRUE(frames([] { return stateOf("INPUT_MS_LBUTTON") == KeyState::Released; }));
}

TEST_F(RealWindowKeys, LeavingWithAButtonHeldReleasesIt) {
  ASSERT_EQ(type("mousemove --window " + xid + " 20 20 mousedown 1"), 0);
  EXPECT_TRUE(frames([] { return stateOf("INPUT_MS_LBUTTON") == KeyState::Pressed; }));
  input->update();
  ASSERT_EQ(stateOf("INPUT_MS_LBUTTON"), KeyState::Held);
  // The window sits at (100, 100): the desktop's corner is outside it.
  ASSERT_EQ(type("mousemove 2 2"), 0);
  EXPECT_TRUE(frames([] { return stateOf("INPUT_MS_LBUTTON") == KeyState::Released; }));
  type("mouseup 1");
}

TEST_F(RealWindowKeys, TheCursorIsReadInDesktopCoordinates) {
  // Moves inside the window: xdotool warps the pointer, and outside the
  // game's windows only a real mouse's motion is noticed.
  int left = 0, top = 0;
  SDL_GetWindowPosition(win::sdlWindowOf(windowHandle), &left, &top);
  struct Move { int x, y; };
  for (Move m : {Move{20, 30}, Move{50, 10}}) {
    ASSERT_EQ(type("mousemove --window " + xid + " " + std::to_string(m.x) + " " +
                   std::to_string(m.y)),
              0);
    EXPECT_TRUE(frames([&] { return inputState().mouseX == left + m.x; }));
    input->update();
    EXPECT_EQ(inputState().mouseX, left + m.x);
    EXPECT_EQ(inputState().mouseY, top + m.y);
    EXPECT_EQ(inputState().mouseDx, 0);  // read again, unmoved
  }
}

}  // namespace
}  // namespace Thornwick
