#pragma once
// Turning SDL events into window messages. This is the part of the window
// back end that has no window of its own, so that it can be tested with
// hand-made events: each SDL event becomes zero or more (message, wParam,
// lParam) triples as Win32 would have delivered them to the window procedure,
// key presses already followed by the characters TranslateMessage would have
// posted for them. Only platform/ and the tests include this header.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/window/Messages.h"

namespace Thornwick::win {

struct TranslatedMessage {
  uint32_t windowId = 0;  // SDL's window id; 0 when the event names none
  Message message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::vector<std::string> files;  // WM_DROPFILES only, in drop order
};

// The virtual-key code Windows reports for a key on a US layout, with the
// letters taken from the active layout. 0 for keys that have none.
WParam virtualKeyFor(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod);

// The character TranslateMessage posts after the key-down of `vk` for keys
// whose characters SDL's text events never carry (Return, Backspace, Tab,
// Escape and the Ctrl combinations); -1 when the key has none of those.
int controlCharFor(WParam vk, uint16_t mod);

class EventTranslator {
 public:
  // Appends the messages of one event. Takes ownership of a dropped file's
  // name (SDL allocates it), freeing it with SDL_free. `keyboardFocus` says
  // whether one of our windows had SDL's keyboard focus when the event was
  // taken off the queue (SDL_GetKeyboardFocus).
  void translate(const SDL_Event& event, std::vector<TranslatedMessage>& out, bool keyboardFocus = true);

 private:
  WParam mouseKeys() const;

  uint16_t mod_ = 0;           // modifiers of the last key event
  uint32_t buttonsHeld_ = 0;   // SDL_BUTTON masks
  int mouseX_ = 0, mouseY_ = 0;
  // A drop of several files arrives as begin, one event per file, complete;
  // Win32 gives it as one WM_DROPFILES. A file outside such a bracket is a
  // drop of its own.
  bool inDrop_ = false;
  uint32_t dropWindow_ = 0;
  std::vector<std::string> dropFiles_;
};

}  // namespace Thornwick::win
