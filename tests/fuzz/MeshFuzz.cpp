// Mesh files (.bin): any bytes are parsed; a file the parser takes is held to
// what it promises (indices within the vertices, one track per bone) and,
// when it has bones, animated for a few frames as a model would be: the
// clock, a blend, a switch at the wrap, the bone matrices of every frame.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Core.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/MeshFile.h"

using namespace Thornwick;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::beginProcess("mesh");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  MeshFileData mesh;
  if (!parseMeshFile(bytes, "fuzz_walk", mesh).empty()) return 0;
  const size_t stride = mesh.vertexType == 0 ? 56 : mesh.vertexType == 1 ? 76 : 32;
  if (mesh.vertices.size() != mesh.vertexCount * stride || mesh.indices.size() != mesh.indexCount)
    fuzzing::broken("buffers of another size than the counts");
  for (uint32_t index : mesh.indices)
    if (index >= mesh.vertexCount) fuzzing::broken("an index past the vertices");

  std::unique_ptr<AnimationController> controller = makeAnimationController(mesh);
  if (!controller) return 0;
  if (controller->skeleton->bones.size() != controller->boneMatrices.size())
    fuzzing::broken("a bone matrix per bone");
  for (const SharedPtr<Animation>& animation : controller->animations)
    if (animation->tracks.size() != controller->skeleton->bones.size()) fuzzing::broken("a track per bone");
  // The speed goes past the length at once when the animation is short, so
  // the wrap and the requested switch happen too.
  controller->speed = size % 2 ? 1.0f : 40.0f;
  for (int frame = 0; frame < 6; ++frame) {
    ++Core::instance().frameNumber;
    if (frame == 1) controller->blendToAnim("fuzz_walk", 0.05f);
    if (frame == 3) controller->changeAnim("fuzz_walk");
    controller->update();
    controller->computeBoneMatrices();
  }
  controller->changeAnimNow("fuzz_walk");
  controller->update();
  controller->computeBoneMatrices();
  AnimationController copy(*controller);
  copy.update();
  copy.computeBoneMatrices();
  return 0;
}
