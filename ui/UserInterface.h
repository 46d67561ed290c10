#pragma once
// The user-interface system: the script-defined menus and the HUD.
// Until it is built it only holds its place in its layer under its own name,
// so that the layers' orders, and whatever looks a system up by name, see it.
#include <string>

#include "core/ISystem.h"

namespace Thornwick {

class UserInterface : public ISystem {
 public:
  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;
};

}  // namespace Thornwick
