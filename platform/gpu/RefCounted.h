#pragma once
// COM-style reference counting for the layer's objects: an object starts
// with one reference, held by whoever created it, and deletes itself when
// the last one is released.
#include "platform/gpu/d3d9.h"

namespace Thornwick::gpu {

template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ULONG refs_ = 1;
};

}  // namespace Thornwick::gpu
