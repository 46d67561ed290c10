/*
 * Creates the single game window sized from the desktop, drains its message queue once per frame,
 * and sends every message through one static handler that reads the global core. Two free
 * functions do the pure work: `clientSizeFor` turns the desktop size into a client size for
 * `init`, and `classifyDroppedFile` turns a dropped path into an action for `handleDrop`. The
 * window handle is a global, so the graphics system and `trackMouseEvents` can reach the window
 * without holding this object.
 */
#include "core/Window.h"

#include "core/Core.h"
#include "core/FilePath.h"
#include "core/RawStore.h"
#include "input/Input.h"
#include "script/ScriptVM.h"

namespace Thornwick {

win::WindowHandle windowHandle = nullptr;

namespace {

constexpr uint8_t kFocusFlags = 0x28;  // priority 4, every subscriber gets it
constexpr uint8_t kDragFlags = 8;      // priority 4

}  // namespace

ClientSize clientSizeFor(int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return {};
  const float ratio = static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
  ClientSize size;
  // Both sides are truncated, not rounded: a 1366 x 768 screen gives width 910 (from 910.67) and
  // height 511 (910 x 0.5622 = 511.6).
  size.width = static_cast<int>(static_cast<float>(screenWidth) * 0.6666667f);
  size.height = static_cast<int>(static_cast<float>(size.width) * ratio);
  return size;
}

DropAction classifyDroppedFile(const std::string& path) {
  const FilePath file(path);
  if (file.getExtension() != "nut") return {};
  const std::string name = file.getName();
  // When there is no "_", `find` returns npos and the whole name is compared. So "event_boss.nut"
  // reloads "event_boss", and "event.nut" reloads too.
  if (name.substr(0, name.find('_')) == "event") return {DropAction::ReloadBehavior, name};
  // For example, "intro.nut" runs as "intro.nut".
  return {DropAction::RunScript, file.getFileName()};
}

Window::Window(int32_t instance, int32_t prevInstance, int32_t cmdShow)
    : instance(instance), prevInstance(prevInstance), cmdShow(cmdShow) {}

void Window::init() {
  // Results go unchecked: without a window the handle stays null, and the
  // graphics device, which needs one, is where that gets reported.
  win::registerWindowClass();
  // Starting at 0 means that, if `desktopSize` leaves them unset, `clientSizeFor` yields 0 x 0.
  int screenWidth = 0, screenHeight = 0;
  win::desktopSize(screenWidth, screenHeight);
  const ClientSize size = clientSizeFor(screenWidth, screenHeight);
  // The platform sizes windows by their client area, so there is no outer
  // frame to add as the original did for its overlapped window.
  windowHandle = win::createWindow("Quarrymoor", 100, 100, size.width, size.height, &Window::windowProc);
  win::showWindow(windowHandle, cmdShow);
}

void Window::shutdown() {}

void Window::update() {
  win::QueuedMessage message;
  while (win::peekMessage(message)) win::dispatchMessage(message);
}

std::string Window::getName() { return name; }

win::LResult Window::windowProc(win::WindowHandle window, win::Message message, win::WParam wParam,
                                win::LParam lParam) {
  return handleWindowMessage(window, message, wParam, lParam);
}

win::LResult Window::handleWindowMessage(win::WindowHandle window, win::Message message, win::WParam wParam,
                                         win::LParam lParam) {
  using namespace win;
  // `gEngine` is dereferenced before any check, so it must point at the core before the window
  // gets its first message.
  Core& core = *gEngine;
  if (!core.running) return defWindowProc(window, message, wParam, lParam);

  switch (message) {
    // Returning 0 keeps the default handler from acting, so the window stays open until the
    // program ends.
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT:
      core.requestQuit();
      return 0;

    case WM_ACTIVATE:
      // A `wParam` of 0 is the deactivation case; any other value counts as gaining focus.
      core.eventHandler.send(wParam == 0 ? "focus_lost" : "focus_gained", kFocusFlags);
      return 0;

    case WM_MOVE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_MOVING:
    case WM_EXITSIZEMOVE:
      return 0;

    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
    case WM_HOTKEY:
      // Only the message and its `wParam` reach the input system; `lParam` is not passed on.
      translateWindowMessage(message, wParam);
      return 0;

    case WM_DROPFILES:
      // The files are read before `dragFinish`, which releases the drop handle that the queries
      // use.
      handleDrop(wParam);
      dragFinish(wParam);
      return defWindowProc(window, message, wParam, lParam);

    default:
      return defWindowProc(window, message, wParam, lParam);
  }
}

void Window::handleDrop(win::WParam drop) {
  // Each file is handled at once, in drop order; a name that cannot be
  // queried is skipped.
  const uint32_t count = win::dragQueryFile(drop, 0xFFFFFFFFu, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    std::string path;
    if (win::dragQueryFile(drop, i, &path) == 0) continue;
    const DropAction action = classifyDroppedFile(path);
    Core& core = *gEngine;
    if (action.kind == DropAction::ReloadBehavior) {
      RawStore args;
      args.setT("file", action.name);
      // It is sent immediately, so the behaviour reloads while this message is still being
      // handled.
      core.eventHandler.sendImmediateWith("DragBehavior", kDragFlags, args);
    } else if (action.kind == DropAction::RunScript && core.scriptVM) {
      core.scriptVM->runFile(action.name);
    }
  }
}

void trackMouseEvents() { win::trackMouseEvent(windowHandle); }

}  // namespace Thornwick
