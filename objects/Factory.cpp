#include "objects/Factory.h"

namespace Thornwick {

void Factory::init() {}

void Factory::shutdown() {}

void Factory::update() {}

std::string Factory::getName() { return "Factory"; }

}  // namespace Thornwick
