#include "physics/Physics.h"

namespace Thornwick {

void Physics::init() {}

void Physics::shutdown() {}

void Physics::update() {}

std::string Physics::getName() { return "Physics"; }

}  // namespace Thornwick
