// The real window and queue on SDL's offscreen driver: events pushed into
// SDL come out of the pump as messages to the window's procedure.
#include <gtest/gtest.h>

#include "platform/window/MainWindow.h"
#include "platform/window/sdl_window.h"

using namespace Thornwick::win;

namespace {

// One record per message the procedure received; files is filled only for WM_DROPFILES and is read
// out before dragFinish is called on the drop.
struct Seen {
  WindowHandle window;
  Message message;
  WParam wParam;
  std::vector<std::string> files;
};
// Shared by record and the test; it is cleared before each batch so that only the messages from
// that batch are counted.
std::vector<Seen> seen;

LResult record(WindowHandle window, Message message, WParam wParam, LParam) {
  Seen s{window, message, wParam, {}};
  if (message == WM_DROPFILES) {
    // An index of 0xFFFFFFFF with no buffer asks for the number of files. An index equal to that
    // count answers 0, as checked after the loop.
    const uint32_t count = dragQueryFile(wParam, 0xFFFFFFFFu, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
      std::string name;
      const uint32_t length = dragQueryFile(wParam, i, &name);
      EXPECT_EQ(length, name.size());
      s.files.push_back(name);
    }
    EXPECT_EQ(dragQueryFile(wParam, count, nullptr), 0u);
    // Called only after every name has been copied into s.files, so the drop is not read after it
    // is finished.
    dragFinish(wParam);
  }
  seen.push_back(s);
  return 0;
}

void pumpAll() {
  // Loops until peekMessage reports an empty queue, dispatching each message to its window's
  // procedure in queue order.
  QueuedMessage m;
  while (peekMessage(m)) dispatchMessage(m);
}

}  // namespace

TEST(WindowPump, DeliversPushedEventsToTheWindowProcedure) {
  ASSERT_TRUE(registerWindowClass());
  int w = 0, h = 0;
  EXPECT_TRUE(desktopSize(w, h));
  EXPECT_GT(w, 0);
  WindowHandle window = createWindow("Quarrymoor", 100, 100, 320, 200, record);
  ASSERT_NE(window, nullptr);
  SDL_Window* sdl = sdlWindowOf(window);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Quarrymoor");
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  int cw = 0, ch = 0;
  SDL_GetWindowSize(sdl, &cw, &ch);
  EXPECT_EQ(cw, 320);
  EXPECT_EQ(ch, 200);
  showWindow(window, 1);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  // Showing the window may queue messages of its own; draining them and clearing seen leaves only
  // the three pushed events to count.
  pumpAll();  // whatever showing the window queued
  seen.clear();

  const Uint32 id = SDL_GetWindowID(sdl);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_DROPFILE;
  e.drop.windowID = id;
  e.drop.file = SDL_strdup("/somewhere/event_player.nut");
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  pumpAll();

  // Three events give four messages: Return gives WM_KEYDOWN plus WM_CHAR 13, the drop gives
  // WM_DROPFILES and the quit gives WM_CLOSE.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].message, WM_KEYDOWN);
  EXPECT_EQ(seen[0].wParam, VK_RETURN);
  EXPECT_EQ(seen[1].message, WM_CHAR);
  EXPECT_EQ(seen[1].wParam, 13u);
  EXPECT_EQ(seen[2].message, WM_DROPFILES);
  EXPECT_EQ(seen[2].files, std::vector<std::string>{"/somewhere/event_player.nut"});
  EXPECT_EQ(seen[3].message, WM_CLOSE);  // SDL_QUIT names no window: the first one gets it
  for (const Seen& s : seen) EXPECT_EQ(s.window, window);

  // Messages still queued for a destroyed window are dropped with it.
  e = {};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // The event is pushed before the window is destroyed, so the pump meets it only after its window
  // is gone.
  destroyWindow(window);
  seen.clear();
  pumpAll();
  EXPECT_TRUE(seen.empty());
}
