#pragma once
// The fatal-error box and the guard around the program's entry. Whatever is
// thrown out of start-up, a frame, or a message or console handler ends here:
// the box "Full Stop Error" shows what went wrong and the process exits with
// -1 (255 to the parent). No shut-down step runs; the static destructors do.
#include <functional>
#include <string>

#include "core/Exception.h"

namespace Thornwick {

constexpr const char* kFatalCaption = "Full Stop Error";
constexpr const char* kUnknownExceptionText = "Unknown Error: An unknown exception was caught.";

// "Error <code>: <description>\n\nAdditional Information:\n<message>"; an
// exception without a message ends right after "Additional Information:\n".
std::string fatalBoxText(const Exception& e);

// Shows `text` in the fatal-error box and ends the process with -1.
[[noreturn]] void fatalError(const std::string& text);

// Runs `body` and returns its result; an Exception, a thrown text or anything
// else that leaves it ends in fatalError with the matching box text.
int runGuarded(const std::function<int()>& body);

}  // namespace Thornwick
