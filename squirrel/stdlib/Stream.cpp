#include "squirrel/stdlib/Stream.h"

namespace sqstd {

int numberWidth(char type) {
  switch (type) {
    case 'c': case 'b': return 1;
    case 's': case 'w': return 2;
    case 'i': case 'l': case 'f': return 4;
    case 'd': return 8;
    default: return 0;
  }
}

}  // namespace sqstd
