#pragma once
// The fuzz programs' memory limit (MemoryCap.cpp): between these calls one
// input's allocations are counted, and refused past its share.
namespace sqfuzz {
void startInput();
void endInput();
}  // namespace sqfuzz
