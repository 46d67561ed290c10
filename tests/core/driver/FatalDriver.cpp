// A small program for the fatal-box tests: it throws what its one argument
// names from inside the same guard the game's entry uses, so the test can
// check the exit status and the box text on standard error.
//   exception   Exception(1010, "x")
//   nomessage   Exception(1004) without a message
//   text        the text "thrown text"
//   int         the int 7
//   layers      a core with a started layer, then Exception(1011, "lost")
#include <cstdio>
#include <cstring>

#include "core/Core.h"
#include "core/Exception.h"
#include "core/FatalError.h"
#include "core/ILayer.h"

namespace {

using namespace Thornwick;

// Says on standard output when it shuts down, so the test sees that the
// layers still went down cleanly on the way out.
class NoisyLayer : public ILayer {
public:
  void init() override {}
  void shutdown() override { std::printf("layer shut down\n"); }
  void update() override {}
  std::string getName() override { return "Noisy"; }
};

}  // namespace

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  return runGuarded([&]() -> int {
    if (std::strcmp(what, "exception") == 0) throw Exception(1010, "x");
    if (std::strcmp(what, "nomessage") == 0) throw Exception(1004);
    if (std::strcmp(what, "text") == 0) throw "thrown text";
    if (std::strcmp(what, "int") == 0) throw 7;
    if (std::strcmp(what, "layers") == 0) {
      Core& core = Core::instance();
      core.layerManager.add(new NoisyLayer);
      core.startup(RawStore());
      core.step();
      throw Exception(1011, "lost");
    }
    return 0;
  });
}
