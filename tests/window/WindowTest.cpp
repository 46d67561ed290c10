// The main window system: its size rule, what dropped files do, and the
// routing of window messages, before and while the core runs.
#include <gtest/gtest.h>

#include "core/Core.h"
#include "core/RecordingListener.h"
#include "core/Window.h"
#include "platform/window/sdl_window.h"

using namespace Thornwick;
using Thornwick::testing::Delivery;
using Thornwick::testing::RecordingListener;
using Thornwick::testing::trace;

// The cases fit this rule: the width is two thirds of the screen's width, truncated, and the
// height is that width scaled by the screen's height over its width, also truncated. For 1366 x
// 768 the width is 910, then 910 x 768 / 1366 = 511.7 gives 511, where two thirds of 768 would
// have given 512.
TEST(Window, ClientAreaIsTwoThirdsOfTheScreenInItsProportions) {
  struct Case {
    int screenWidth, screenHeight, width, height;
  };
  // A zero-sized screen must give a zero-sized client area rather than fail.
  const Case cases[] = {
      {1920, 1080, 1280, 720},  // 1920 x 0.6666667 = 1280.00006
      {1366, 768, 910, 511},
      {1280, 1024, 853, 682},
      {1024, 768, 682, 511},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ClientSize size = clientSizeFor(c.screenWidth, c.screenHeight);
    EXPECT_EQ(size.width, c.width) << c.screenWidth << "x" << c.screenHeight;
    EXPECT_EQ(size.height, c.height) << c.screenWidth << "x" << c.screenHeight;
  }
}

// The cases show the rule. Only a base name, taken after the last '/' or '\\', that ends in
// exactly ".nut" counts. A stem that is "event" or starts with "event_", with case kept, reloads
// the behaviour named by the stem with its inner dots kept. Any other script runs under its whole
// file name.
TEST(Window, DroppedFilesAreClassifiedByExtensionAndNamePrefix) {
  struct Case {
    const char* path;
    DropAction::Kind kind;
    const char* name;
  };
  const Case cases[] = {
      {"/home/me/scripts/event_player.nut", DropAction::ReloadBehavior, "event_player"},
      {"/home/me/eventful.nut", DropAction::RunScript, "eventful.nut"},
      {"event.nut", DropAction::ReloadBehavior, "event"},
      {"C:\\Games\\event_boss_ai.nut", DropAction::ReloadBehavior, "event_boss_ai"},
      {"/tmp/my_menu.nut", DropAction::RunScript, "my_menu.nut"},
      {"/tmp/event_x.v2.nut", DropAction::ReloadBehavior, "event_x.v2"},
      {"/tmp/Event_player.nut", DropAction::RunScript, "Event_player.nut"},
      {"C:\\Data\\Foo.NUT", DropAction::Ignore, ""},  // the extension is compared exactly
      {"/tmp/notes.txt", DropAction::Ignore, ""},
      {"/tmp/event_player.nut.bak", DropAction::Ignore, ""},
      {"/tmp/dir.nut/readme", DropAction::Ignore, ""},
      {"/tmp/nut", DropAction::Ignore, ""},
  };
  for (const Case& c : cases) {
    const DropAction action = classifyDroppedFile(c.path);
    EXPECT_EQ(action.kind, c.kind) << c.path;
    EXPECT_EQ(action.name, c.name) << c.path;
  }
}

namespace {

// The program's core, which the window reaches; each test leaves it as it
// found it: not running, nothing queued, no quit requested.
class WindowRouting : public ::testing::Test {
 protected:
  // The watcher records only these four messages, so anything else the core sends stays out of the
  // log.
  WindowRouting() {
    watcher.join(core.eventHandler, {"focus_lost", "focus_gained", "DragBehavior", "core_shutdown"});
  }
  // Core::instance() is one object shared by every test in the process, so its flags and queue are
  // reset here instead of relying on the order tests run in.
  ~WindowRouting() override {
    core.running = false;
    core.quitRequested = false;
    core.eventHandler.clearQueue();
  }

  // No real window handle or lParam is needed, because these tests check only how the message and
  // wParam are routed.
  win::LResult route(win::Message message, win::WParam wParam = 0) {
    return Window::handleWindowMessage(nullptr, message, wParam, 0);
  }

  Core& core = Core::instance();
  std::vector<Delivery> log;
  RecordingListener watcher{"watcher", &log};
};

void push(const SDL_Event& e) {
  // SDL_PushEvent takes a non-const pointer, hence the local copy; a failing ASSERT here ends only
  // push, not the calling test.
  SDL_Event copy = e;
  ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

SDL_Event windowEvent(Uint32 window, Uint8 which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = which;
  return e;
}

SDL_Event dropEvent(Uint32 type, Uint32 window, const char* file = nullptr) {
  SDL_Event e{};
  e.type = type;
  e.drop.windowID = window;
  // The path is put on SDL's heap because whoever handles a drop event is expected to release
  // drop.file with SDL_free.
  e.drop.file = file ? SDL_strdup(file) : nullptr;
  return e;
}

}  // namespace

TEST_F(WindowRouting, BeforeTheCoreRunsEveryMessageGoesToTheDefault) {
  ASSERT_FALSE(core.running);
  for (win::Message m : {win::WM_CLOSE, win::WM_DESTROY, win::WM_QUIT, win::WM_ACTIVATE, win::WM_KEYDOWN}) {
    EXPECT_EQ(route(m), 0);
  }
  EXPECT_FALSE(core.quitRequested);
  // Running one frame afterwards shows that none of the messages above queued anything for later.
  core.running = true;
  core.step();
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowRouting, WhileTheCoreRunsEachKindOfMessageHasItsEffect) {
  core.running = true;
  // Moving, sizing, focus and input change nothing here.
  for (win::Message m : {win::WM_MOVE, win::WM_SIZE, win::WM_SETFOCUS, win::WM_KILLFOCUS, win::WM_CANCELMODE,
                         win::WM_MOVING, win::WM_EXITSIZEMOVE, win::WM_KEYDOWN, win::WM_CHAR, win::WM_MOUSEMOVE,
                         win::WM_MOUSELEAVE, win::WM_PAINT, win::WM_LBUTTONDBLCLK}) {
    EXPECT_EQ(route(m), 0) << m;
  }
  // Activation is queued for the next frame, whatever the kind of activation.
  EXPECT_EQ(route(win::WM_ACTIVATE, win::WA_INACTIVE), 0);
  // Any activation state other than WA_INACTIVE, here 2, is queued the same way.
  EXPECT_EQ(route(win::WM_ACTIVATE, 2), 0);
  // Nothing arrives until the core steps.
  EXPECT_TRUE(log.empty());
  core.step();
  ASSERT_EQ(trace(log).size(), 2u);
  EXPECT_EQ(log[0].flags, 0x28);
  EXPECT_EQ(log[1].flags, 0x28);
  // The two deliveries may come in either order, and one of them must be focus_gained.
  EXPECT_EQ(log[0].name == "focus_lost" ? log[1].name : log[0].name, "focus_gained");
  EXPECT_FALSE(core.quitRequested);

  for (win::Message m : {win::WM_CLOSE, win::WM_DESTROY, win::WM_QUIT}) {
    // The flag is reset before each message so that each one is shown to set it on its own.
    core.quitRequested = false;
    EXPECT_EQ(route(m), 0);
    EXPECT_TRUE(core.quitRequested) << m;
  }
}

TEST_F(WindowRouting, TheSystemCreatesTheWindowAndItsPumpRoutesEvents) {
  // The third argument is the cmd_show that keeps the window hidden, as checked below.
  Window window(0, 0, 0);
  EXPECT_EQ(window.getName(), "Window");
  // init creates the window and stores it in the global windowHandle checked next.
  window.init();
  ASSERT_NE(windowHandle, nullptr);
  SDL_Window* sdl = win::sdlWindowOf(windowHandle);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Quarrymoor");
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);  // cmd_show 0 keeps it hidden
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  SDL_DisplayMode desktop;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  // The expected size comes from the same rule as the first test, applied to desktop display 0.
  const ClientSize expected = clientSizeFor(desktop.w, desktop.h);
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, expected.width);
  EXPECT_EQ(height, expected.height);
  const Uint32 id = SDL_GetWindowID(sdl);

  // Messages of creation and anything before start-up change nothing.
  push(windowEvent(id, SDL_WINDOWEVENT_CLOSE));
  // This close arrives while core.running is still false, so it is dropped like any message before
  // start-up.
  window.update();
  EXPECT_FALSE(core.quitRequested);

  core.running = true;
  // One drop of four files: the behaviours are reloaded at once and in
  // order, the other script would run, the text file is ignored.
  RecordingListener files("files", &log);
  // Appends the "file" argument of each DragBehavior to the entry just logged, so the trace shows
  // which behaviour was reloaded.
  files.onMessage = [&](const std::string&) { log.back().name += "(" + files.lastArgs.getT("file") + ")"; };
  files.join(core.eventHandler, {"DragBehavior"});
  push(dropEvent(SDL_DROPBEGIN, id));
  for (const char* f : {"/x/event_player.nut", "/x/eventful.nut", "/x/event.nut", "/x/notes.txt"})
    push(dropEvent(SDL_DROPFILE, id, f));
  push(dropEvent(SDL_DROPCOMPLETE, id));
  push(windowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST));
  window.update();
  // Only the two event scripts reach listeners, each one first to the watcher, which joined first,
  // and then to files. eventful.nut and notes.txt send nothing.
  EXPECT_EQ(trace(log), (std::vector<std::string>{"watcher:DragBehavior", "files:DragBehavior(event_player)",
                                                  "watcher:DragBehavior", "files:DragBehavior(event)"}));
  EXPECT_EQ(log[0].flags, 8);
  log.clear();
  core.step();  // "focus_lost" arrives in the next frame
  EXPECT_EQ(trace(log), std::vector<std::string>{"watcher:focus_lost"});

  // The close button ends the program at the next frame; the window stays.
  log.clear();
  push(windowEvent(id, SDL_WINDOWEVENT_CLOSE));
  window.update();
  EXPECT_TRUE(core.quitRequested);
  EXPECT_EQ(trace(log), std::vector<std::string>{"watcher:core_shutdown"});
  // The close only requests the quit; the window can still be found by its ID afterwards.
  EXPECT_EQ(SDL_GetWindowFromID(id), sdl);
}
