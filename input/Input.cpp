#include "input/Input.h"

namespace Thornwick {

void Input::init() {}

void Input::shutdown() {}

void Input::update() {}

std::string Input::getName() { return "Input"; }

void translateWindowMessage(win::Message, win::WParam) {}

}  // namespace Thornwick
