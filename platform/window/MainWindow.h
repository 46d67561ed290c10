#pragma once
// The game's window and its message queue, in the shape of the Win32 calls
// the engine makes: register, create, show, peek, dispatch, default
// procedure, dropped-file queries, mouse tracking. Messages reach a window
// only through the procedure it was created with, and only while someone
// pumps (peekMessage and dispatchMessage); nothing here blocks or waits for a
// window manager. Built on SDL2 (sdl_window.cpp); this header names no SDL
// type, so engine code can include it.
#include <string>
#include <vector>

#include "platform/window/Messages.h"

namespace Thornwick::win {

struct NativeWindow;  // opaque
using WindowHandle = NativeWindow*;
using WindowProc = LResult (*)(WindowHandle window, Message message, WParam wParam, LParam lParam);

// One message taken from the queue.
struct QueuedMessage {
  WindowHandle window = nullptr;
  Message message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::vector<std::string> files;  // the drop of a WM_DROPFILES
};

// Starts the video system; the counterpart of registering the window class.
// False (with the reason on stderr) when there is no video at all.
bool registerWindowClass();

// The desktop's size in pixels; false when it cannot be known.
bool desktopSize(int& width, int& height);

// A window whose client area has the given size, at (x, y) on the desktop,
// hidden until showWindow. It carries the attributes of an OpenGL 3.3 core
// context (depth 24, stencil 8, double buffer), which the GPU layer creates
// on it. Null when it cannot be created (the reason goes to stderr).
WindowHandle createWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                          WindowProc procedure);

// cmdShow 0 (SW_HIDE) keeps it hidden; anything else shows it.
void showWindow(WindowHandle window, int cmdShow);

// Closes the window for good; its queued messages are dropped.
void destroyWindow(WindowHandle window);

// Takes the next message (PM_REMOVE); false when the queue is empty.
// Characters that a key press types are already queued after its key-down.
bool peekMessage(QueuedMessage& message);

// Hands a message to its window's procedure and returns the result.
// WM_DROPFILES receives a drop handle in wParam, valid during the call.
LResult dispatchMessage(QueuedMessage& message);

// What the system does with a message nobody handled: nothing, here.
LResult defWindowProc(WindowHandle window, Message message, WParam wParam, LParam lParam);

// The files of a drop: with index 0xFFFFFFFF the number of files, otherwise
// the length of that file's name (0 when there is no such index), stored
// into `name` when given.
uint32_t dragQueryFile(WParam drop, uint32_t index, std::string* name);

// Ends the use of a drop handle (the drop's memory goes with its message).
void dragFinish(WParam drop);

// Asks for hover and leave notifications again. SDL always reports the
// cursor entering and leaving, so there is nothing to arm.
void trackMouseEvent(WindowHandle window);

}  // namespace Thornwick::win
