// The game's own two layers, started as the program's entry starts them, and
// then an exception out of the frame loop: the fatal box, and on the way out
// the core shuts the still-started layers down. The program must still end
// with the box's status, not a signal.
#include "core/Core.h"
#include "core/Exception.h"
#include "core/FatalError.h"
#include "core/GameLayer.h"
#include "core/RawStore.h"
#include "core/ViewLayer.h"

int main() {
  using namespace Thornwick;
  return runGuarded([]() -> int {
    Core& core = Core::instance();
    RawStore args;
    args.setI("instance", 0);
    args.setI("prev_instance", 0);
    args.setT("cmd_line", "");
    args.setI("cmd_show", 0);
    ViewLayer(args).addToCore(core.layerManager);
    GameLayer().addToCore(core.layerManager);
    core.startup(args);
    core.step();
    throw Exception(1011, "lost");
  });
}
