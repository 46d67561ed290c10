#include "core/FatalError.h"

#include "platform/os/Process.h"

namespace Thornwick {

std::string fatalBoxText(const Exception& e) {
  std::string text = "Error ";
  text += std::to_string(e.getCode());
  text += ": ";
  text += errorDescription(e.getCode());
  text += "\n\nAdditional Information:\n";
  // The getters of the argument store and its growth throw without a message.
  if (const char* message = e.getMessage()) text += message;
  return text;
}

void fatalError(const std::string& text) {
  os::showFatalBox(kFatalCaption, text);
  os::exitProcess(-1);
}

int runGuarded(const std::function<int()>& body) {
  // Exception first: it is the engine's own type and carries the most.
  try {
    return body();
  } catch (Exception& e) {
    fatalError(fatalBoxText(e));
  } catch (const char* text) {
    fatalError(text ? text : "");
  } catch (...) {
    fatalError(kUnknownExceptionText);
  }
}

}  // namespace Thornwick
