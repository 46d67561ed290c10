#pragma once
// What a compiled shader carries from the compiler to the device: the GLSL
// text and the facts the device needs to bind it the way Direct3D 9 would
// (how many registers it reads, which sampler stages, which semantics go in
// and out). It travels as the NUL-terminated text held by the ID3DXBuffer,
// so any device, the null one included, can take it back apart.
#include <string>
#include <vector>

namespace Thornwick::gpu {

enum class ShaderStage { Vertex, Pixel };

struct ShaderCode {
  ShaderStage stage = ShaderStage::Vertex;
  int floatRegisters = 0;  // size of the "vs_c" / "ps_c" array
  int intRegisters = 0;    // size of the "ps_i" array (pixel shaders only)
  std::vector<int> samplers;          // stages read, uniforms "ps_s<N>"
  std::vector<std::string> inputs;    // semantics read (attributes or varyings)
  std::vector<std::string> outputs;   // varyings written (vertex shaders)
  std::string glsl;

  std::string serialize() const;
  // False for text that is not a serialized shader.
  static bool parse(const char* text, ShaderCode& out);
};

// Vertex attribute location of a Direct3D semantic, shared by the vertex
// declarations and the shader compiler; -1 for a semantic without one.
int semanticLocation(int usage, int usageIndex);
int semanticLocation(const std::string& semantic);  // "TEXCOORD1", "NORMAL"

// "TEXCOORD" -> "TEXCOORD0", "texcoord1" -> "TEXCOORD1", "SV_Target" -> "SV_TARGET0".
std::string normalizeSemantic(const std::string& semantic);

}  // namespace Thornwick::gpu
