#include "platform/os/Debug.h"

#include <cstdio>

namespace Thornwick::os {

void debugOutput(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace Thornwick::os
