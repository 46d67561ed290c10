#pragma once
// The object factory: archetypes, live objects, levels and behaviours.
// Until it is built it only holds its place in its layer under its own name,
// so that the layers' orders, and whatever looks a system up by name, see it.
#include <string>

#include "core/ISystem.h"

namespace Thornwick {

class Factory : public ISystem {
 public:
  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;
};

}  // namespace Thornwick
