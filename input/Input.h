#pragma once
// The input system: key states by key name, the mouse and the pad, and the
// bound actions they send.
// Until it is built it only holds its place in its layer under its own name,
// so that the layers' orders, and whatever looks a system up by name, see it.
#include <string>

#include "core/ISystem.h"
#include "platform/window/Messages.h"

namespace Thornwick {

class Input : public ISystem {
 public:
  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;
};

// The window procedure hands every keyboard and mouse message here, with the
// message id and wParam as Win32 gives them (platform/window/Messages.h).
// Nothing reads them until the key states exist.
void translateWindowMessage(win::Message message, win::WParam wParam);

}  // namespace Thornwick
