#pragma once
// The pad layer on SDL's game controllers (see XInput.h for what it keeps
// true). For the process there is systemPad(); a test that plugs in SDL
// virtual joysticks opens a back end of its own, which closes its
// controllers and SDL's game controller system when it goes.
#include <memory>

#include "platform/pad/XInput.h"

namespace Thornwick::pad {

std::unique_ptr<XInput> openSdlPad();

}  // namespace Thornwick::pad
