#pragma once
// The sound system: banks, events and the emitters of objects, rendered once per frame.
// Until it is built it only holds its place in its layer under its own name,
// so that the layers' orders, and whatever looks a system up by name, see it.
#include <string>

#include "core/ISystem.h"

namespace Thornwick {

class Sound : public ISystem {
 public:
  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;
};

}  // namespace Thornwick
