// rigfixture OUTPUT.gltf
//
// Writes the small rigged model the converter and the animation tests use:
// "rig", a bar two units tall (x from -0.25 to 0.25, z from -0.1 to 0.1) on
// a skin of three bones, and two clips.
//
//   Bone_Root  at the origin         the lower half (y 0 to 1) follows it
//   Bone_Arm   (0, 1, 0) from Root   the upper half (y 1 to 2) follows it
//   Bone_Tip   (0, 1, 0) from Arm    no vertices: a point to attach things to
//
//   "wave" (1 s): Bone_Arm turns about +z from 0 to 90 degrees at 0.5 s and
//                 back at 1 s, so the tip goes from (0, 2, 0) to (-1, 1, 0).
//   "lift" (2 s): Bone_Root rises from y 0 to 1 at 1 s and back at 2 s.
//
// Converted as a mesh list ("rig.txt") it gives rig_wave_0.bin and
// rig_lift_0.bin, with the animations "rig_wave" and "rig_lift".
#include <cstdio>
#include <fstream>

#include "tools/content/Gltf.h"

using namespace content::gltf;

namespace {

// An axis-aligned box whose vertices all follow `joint`: four corners a
// face, each face with its own normal, counter-clockwise seen from outside.
void box(Primitive& p, Vec3 lo, Vec3 hi, uint8_t joint) {
  struct Face {
    Vec3 normal, u, v;  // u and v span the face, u x v = normal
  };
  const Face faces[6] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                         {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
  const Vec3 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  const Vec3 half{(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
  for (const Face& f : faces) {
    const uint32_t base = (uint32_t)p.positions.size();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      Vec3 at;
      for (int k = 0; k < 3; ++k) at[k] = centre[k] + half[k] * (f.normal[k] + c[0] * f.u[k] + c[1] * f.v[k]);
      p.positions.push_back(at);
      p.normals.push_back(f.normal);
      p.uvs.push_back({(c[0] + 1) / 2, (1 - c[1]) / 2});
      p.joints.push_back({joint, 0, 0, 0});
      p.weights.push_back({1, 0, 0, 0});
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) p.indices.push_back(base + i);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rigfixture OUTPUT.gltf\n");
    return 2;
  }
  Document doc;
  doc.nodes = {
      {.name = "rig", .mesh = 0, .skin = 0},
      {.name = "Bone_Root", .children = {2}},
      {.name = "Bone_Arm", .translation = {0, 1, 0}, .children = {3}},
      {.name = "Bone_Tip", .translation = {0, 1, 0}},
  };
  doc.sceneNodes = {0, 1};
  Primitive bar;
  box(bar, {-0.25f, 0, -0.1f}, {0.25f, 1, 0.1f}, 0);
  box(bar, {-0.25f, 1, -0.1f}, {0.25f, 2, 0.1f}, 1);
  bar.material = 0;
  doc.meshes = {{"rig", {bar}}};
  doc.materials = {{"rig", {0.8f, 0.8f, 0.8f, 1}}};
  doc.skins = {{.name = "rig",
                .joints = {1, 2, 3},
                .inverseBind = {inverseRigid({0, 0, 0}, {0, 0, 0, 1}), inverseRigid({0, 1, 0}, {0, 0, 0, 1}),
                                inverseRigid({0, 2, 0}, {0, 0, 0, 1})},
                .skeleton = 1}};
  const Quat still{0, 0, 0, 1}, turned = axisAngle(0, 0, 1, 1.5707964f);
  Channel wave{.node = 2, .path = "rotation", .times = {0, 0.5f, 1}};
  for (const Quat& q : {still, turned, still}) wave.values.insert(wave.values.end(), q.begin(), q.end());
  Channel lift{.node = 1, .path = "translation", .times = {0, 1, 2}, .values = {0, 0, 0, 0, 1, 0, 0, 0, 0}};
  doc.animations = {{"wave", {wave}}, {"lift", {lift}}};

  std::string error;
  const std::string text = doc.write(error);
  if (!error.empty()) {
    std::fprintf(stderr, "rigfixture: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "rigfixture: %s could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}
