/*
 * Maps vertex types to byte strides and releases a mesh's shared buffers. Each device buffer is
 * released and its cache slot nulled before the reference drops.
 */
#include "graphics/Mesh.h"

namespace Thornwick {

uint32_t vertexStride(uint32_t type) {
  switch (type) {
    case VertexTypeStatic: return 56;
    case VertexTypeSkinned: return 76;
    case VertexTypeSimple: return 32;
    default: return 0;
  }
}

namespace {

template <class Record>
void releaseBuffer(Record& record) {
  // A null record, slot or slot content skips the release, but the reference is still reset.
  if (record && record->slot && *record->slot) {
    (*record->slot)->Release();
    *record->slot = nullptr;
  }
  record.reset();
}

}  // namespace

MeshBuffers::~MeshBuffers() {
  releaseBuffer(vertexBuffer);
  releaseBuffer(indexBuffer);
}

}  // namespace Thornwick
