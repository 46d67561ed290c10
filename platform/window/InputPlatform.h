#pragma once
// What the input system asks of the platform besides window messages: where
// the cursor is, whether Alt is down and mouse-leave tracking (the pad is
// the pad layer's, platform/pad). One small interface, so that the input system never sees
// SDL and a test can hand it a fake with a cursor and keys of its own.
#include <cstdint>

namespace Thornwick::win {

struct CursorPosition {
  std::int32_t x = 0, y = 0;
};

class InputPlatform {
 public:
  virtual ~InputPlatform() = default;
  // The cursor in screen (desktop) coordinates, not the window's client
  // area: the game's mouse values have always been screen pixels.
  virtual CursorPosition cursorPosition() = 0;
  // Whether either Alt key is down now.
  virtual bool altDown() = 0;
  // Whether one of the game's windows has the keyboard now; while another
  // window has it, what the keys do is that window's business.
  virtual bool keyboardFocus() { return true; }
  // Asks for one notification when the mouse next leaves the window.
  virtual void trackMouseEvents() = 0;
};

// The platform's own, on SDL. Valid for the whole process.
InputPlatform& systemInputPlatform();

}  // namespace Thornwick::win
