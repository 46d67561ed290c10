#include "ui/UserInterface.h"

namespace Thornwick {

void UserInterface::init() {}

void UserInterface::shutdown() {}

void UserInterface::update() {}

std::string UserInterface::getName() { return "UserInterface"; }

}  // namespace Thornwick
