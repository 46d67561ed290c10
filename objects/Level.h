#pragma once
// Level: one entry of the level list ("./assets/levels/_levels"), owned by
// the Factory. `path` is "./assets/levels/" + name (the level file has no
// extension); `loaded` is set while its objects are placed. The level
// script and the placing of objects come with the level loader.
#include <string>

namespace Thornwick {

struct Level {
  std::string name;
  std::string path;
  bool loaded = false;
};

}  // namespace Thornwick
