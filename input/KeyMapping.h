#pragma once
// Which key name a virtual-key code (the wParam of the key messages) sets.
#include <cstdint>
#include <string_view>

namespace Thornwick {

// The key name for the code, or an empty view when the code sets nothing:
// every code not in the table, below 8 or above 192 (the digit row, the
// Windows and application keys, left and right Control and Alt among them).
std::string_view keyNameForVirtualKey(std::uintptr_t virtualKey);

}  // namespace Thornwick
