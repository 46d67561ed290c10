/*
 * Supplies the base component's refusal of every message, and hands out a class's type id once,
 * when it is first asked for.
 */
#include "objects/Component.h"

#include "core/Core.h"

namespace Thornwick {

bool Component::handleMessage(const std::string&, const RawStore&, uint8_t, float) { return false; }

int assignComponentTypeId(int& slot) {
  if (slot == 0) slot = static_cast<int>(++Core::instance().nextTypeId);
  return slot;
}

}  // namespace Thornwick
