// The program's entry. It stands where the original platform's WinMain stood
// and does what it did: build the start-up arguments, add the two layers to
// the core, start the core and step frames until the core stops running.
// Whatever is thrown on the way ends in the fatal-error box.
#include <string>

#include "core/Core.h"
#include "core/FatalError.h"
#include "core/GameLayer.h"
#include "core/RawStore.h"
#include "core/StartupLog.h"
#include "core/ViewLayer.h"

namespace {

// The show command the window starts with: shown, as the platform's default.
constexpr int kShowDefault = 10;

// The command line as the original platform passed it: the arguments after
// the program's name, joined by single blanks, not parsed.
std::string commandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Thornwick;
  return runGuarded([&] {
    // Before the core starts, so before any console line has run.
    openLogFile();
    Core& core = Core::instance();
    RawStore startupArgs;
    startupArgs.setI("instance", 0);
    startupArgs.setI("prev_instance", 0);
    startupArgs.setT("cmd_line", commandLine(argc, argv));  // refused at 255 characters or more
    startupArgs.setI("cmd_show", kShowDefault);
    // The core keeps heap copies; the local layers go at once.
    ViewLayer(startupArgs).addToCore(core.layerManager);
    GameLayer().addToCore(core.layerManager);
    core.startup(startupArgs);
    while (core.running) core.step();
    startupArgs.release();
    return 0;
  });
}
