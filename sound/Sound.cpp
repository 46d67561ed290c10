#include "sound/Sound.h"

namespace Thornwick {

void Sound::init() {}

void Sound::shutdown() {}

void Sound::update() {}

std::string Sound::getName() { return "Sound"; }

}  // namespace Thornwick
