#pragma once
// The end of the process after a fatal error, and the box that tells the user.
//
// The box text always goes to standard error. A modal message box is shown
// only where a person can see and dismiss it: never when OSTREL_NO_MODAL_BOX
// is set, never in an automated run (CI set, or SDL's video driver forced to
// "offscreen" or "dummy"), and never without an X11 or Wayland display. A box
// that nobody can click would otherwise hold a test run forever.
#include <string_view>

namespace Thornwick::os {

// Whether showFatalBox would put a modal box on the screen.
bool modalBoxAllowed();

// Writes the caption and the text to standard error, then shows them in a
// modal error box when modalBoxAllowed(); returns once the box is closed.
void showFatalBox(std::string_view caption, std::string_view text);

// Ends the process with `code` (-1 reads as 255 to the parent), running the
// exit handlers and static destructors as a normal exit does.
[[noreturn]] void exitProcess(int code);

}  // namespace Thornwick::os
