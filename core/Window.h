#pragma once
// Window: the first system of the view layer. It creates the one game window,
// pumps its messages once per frame and routes them: keyboard and mouse to
// the input system, activation changes as the queued messages "focus_lost"
// and "focus_gained", closing to Core::requestQuit, and dropped script files
// to the script side. While the core is not running every message gets the
// platform's default handling; that covers the messages of the window's own
// creation, which happens before the core runs. The window is never
// destroyed by the engine: a close request ends the program at the next
// frame, and the window goes with the process.
#include <cstdint>
#include <string>

#include "core/ISystem.h"
#include "platform/window/MainWindow.h"

namespace Thornwick {

// The game window, null until Window::init (and when it could not be made).
extern win::WindowHandle windowHandle;

struct ClientSize {
  int width = 0;
  int height = 0;
};

// The client area for a screen: two thirds of its width, in the screen's
// proportions, computed in float as the game always has (1920 x 1080 gives
// 1280 x 720). An unknown screen (a side of 0 or less) gives 0 x 0.
ClientSize clientSizeFor(int screenWidth, int screenHeight);

// What a file dropped on the window does. Only the extension "nut", exactly,
// counts. A script whose name before its first "_" is "event" is a behaviour,
// which the factory reloads from the name without extension; any other is
// run from the script folder by its file name; the dropped file's folder
// plays no part either way.
struct DropAction {
  enum Kind { Ignore, ReloadBehavior, RunScript };
  Kind kind = Ignore;
  std::string name;  // the "file" of "DragBehavior", or the script's file name
};
DropAction classifyDroppedFile(const std::string& path);

class Window : public ISystem {
 public:
  // The start-up values the view layer read.
  Window(int32_t instance, int32_t prevInstance, int32_t cmdShow);

  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;

  // The window's procedure: every message of the window passes here.
  static win::LResult windowProc(win::WindowHandle window, win::Message message, win::WParam wParam,
                                 win::LParam lParam);
  static win::LResult handleWindowMessage(win::WindowHandle window, win::Message message,
                                          win::WParam wParam, win::LParam lParam);

 private:
  static void handleDrop(win::WParam drop);

  std::string name = "Window";
  int32_t instance;
  int32_t prevInstance;
  int32_t cmdShow;
};

// Asks for the cursor's hover and leave notifications again; the input
// system calls it after each leave.
void trackMouseEvents();

}  // namespace Thornwick
