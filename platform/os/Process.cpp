#include "platform/os/Process.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Thornwick::os {
namespace {

bool envSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool modalBoxAllowed() {
  if (envSet("OSTREL_NO_MODAL_BOX") || envSet("CI")) return false;
  if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return false;
  }
  return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

void showFatalBox(std::string_view caption, std::string_view text) {
  std::string line;
  line.reserve(caption.size() + text.size() + 2);
  line.append(caption).append("\n").append(text).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  if (!modalBoxAllowed()) return;
  // SDL allows a simple message box before SDL_Init; a failure to show it is
  // not worth more than the text already written.
  std::string captionZ(caption), textZ(text);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, captionZ.c_str(), textZ.c_str(), nullptr);
}

void exitProcess(int code) { std::exit(code); }

}  // namespace Thornwick::os
