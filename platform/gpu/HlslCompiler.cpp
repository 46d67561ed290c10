#include "platform/gpu/HlslCompiler.h"

// Why each fix-up is there:
// - glslang gives vertex inputs locations in declaration order; the vertex
//   declarations bind by semantic, so every input is re-located from its
//   semantic (kept by glslang as a UserSemantic decoration).
// - SPIRV-Cross names varyings differently per stage and, for GLSL 330, gives
//   them no locations; Mesa then links a pixel shader that reads zeros. Every
//   varying is renamed "v_<SEMANTIC>" so the stages meet by semantic, as on
//   Direct3D 9.
// - Float globals with register(cN) land in the "$Global" block at N x 16;
//   the block is flattened into a vec4 array named per stage ("vs_c",
//   "ps_c"), since GL uniforms are program-wide and two "_Global" arrays of
//   different sizes would not link. Integers go the same way from the b1
//   cbuffer ("ps_i"; pixel shaders only, as only they are given any).
// - Samplers are renamed "ps_s<N>" after their register; the device sets
//   each to its unit N after linking (no layout(binding) in GLSL 330).
// - Direct3D's clip-space depth runs 0 to 1 (SPIRV-Cross's clip-space fix-up),
//   its pixel centres sit on integers and its fill rule favours top and left
//   edges (the image is drawn top row first with a half-pixel shift, see
//   kVertexWrapper), and its alpha test, which core GL lacks, runs after the
//   pixel shader where the device asks for it ("d3d_alphatest": reference
//   0-255, compare function).
// - A screen-space derivative along y turns over with the image: ddy is
//   negated back.
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <mutex>
#include <spirv_cross/spirv_glsl.hpp>

#include "platform/gpu/d3d9.h"

namespace Thornwick::gpu {

namespace {

constexpr int kMaxVertexFloat = 272;  // kVertexFloatRegisters
constexpr int kMaxPixelFloat = 224;
constexpr int kMaxInt = 16;

void initGlslangOnce() {
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

bool toSpirv(const std::string& source, const std::string& name, ShaderStage stage, const std::string& entry,
             std::vector<uint32_t>& spirv, std::string& error) {
  initGlslangOnce();
  EShLanguage lang = stage == ShaderStage::Vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(lang);
  const char* text = source.c_str();
  const char* names = name.c_str();
  shader.setStringsWithLengthsAndNames(&text, nullptr, &names, 1);
  shader.setEntryPoint(entry.c_str());
  shader.setSourceEntryPoint(entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, lang, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
  auto messages = (EShMessages)(EShMsgReadHlsl | EShMsgSpvRules | EShMsgHlslDX9Compatible);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    error = shader.getInfoLog();
    return false;
  }
  // The HLSL front end takes a source without its entry point (an empty
  // file among them) and makes a shader that does nothing; the device would
  // then warn at every draw without knowing the file.
  if (shader.getIntermediate()->getNumEntryPoints() == 0) {
    error = name + ": it has no function " + entry + ", the shader's entry point";
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    error = program.getInfoLog();
    return false;
  }
  glslang::SpvOptions options;
  options.disableOptimizer = false;
  glslang::GlslangToSpv(*program.getIntermediate(lang), spirv, &options);
  return true;
}

std::string semanticOf(spirv_cross::CompilerGLSL& c, spirv_cross::ID id) {
  return normalizeSemantic(c.get_decoration_string(id, spv::DecorationHlslSemanticGOOGLE));
}

// Flattens a constant block into "<prefix>_c" or "<prefix>_i" and answers
// its size in registers.
int flattenRegisters(spirv_cross::CompilerGLSL& c, const spirv_cross::Resource& block, const std::string& name,
                     bool wantInts, std::string& error) {
  const spirv_cross::SPIRType& type = c.get_type(block.base_type_id);
  for (uint32_t i = 0; i < type.member_types.size(); ++i) {
    auto base = c.get_type(type.member_types[i]).basetype;
    bool isInt = base == spirv_cross::SPIRType::Int || base == spirv_cross::SPIRType::UInt;
    bool isFloat = base == spirv_cross::SPIRType::Float;
    if (wantInts ? !isInt : !isFloat) {
      error = "constant '" + c.get_member_name(block.base_type_id, i) + "': " +
              (wantInts ? "only int4 values belong in the register(b1) cbuffer"
                        : "only float values may be globals; integers belong in a cbuffer at register(b1)");
      return -1;
    }
  }
  size_t bytes = c.get_declared_struct_size(type);
  c.set_name(block.id, name);
  c.set_name(block.base_type_id, name);  // the flattened array takes the block type's name
  c.flatten_buffer_block(block.id);
  return (int)((bytes + 15) / 16);
}

// The back buffer keeps Direct3D's top row first (GL's row 0): clip-space y
// is turned over here and the device turns it back when it presents and
// reads pixels. That way GL's fill rule, which takes the pixel centres on
// the edges nearest row 0 and column 0, takes them on Direct3D's top and
// left edges, as Direct3D's does. Then the half-pixel shift: Direct3D's
// centres sit on whole coordinates, GL's half a pixel further on, so
// everything moves half a pixel right and down ("d3d_halfpixel" is one
// pixel in clip units, (2 / width, 2 / height) halved).
const char kVertexWrapper[] = R"(
uniform vec2 d3d_halfpixel;
void main()
{
    d3d_main();
    gl_Position.y = -gl_Position.y;
    gl_Position.xy += d3d_halfpixel * gl_Position.w;
}
)";

// The alpha test runs only in the program the device builds for draws with
// it on (D3D_ALPHA_TEST defined): a shader that may discard keeps llvmpipe
// from testing depth before it shades.
const char kPixelWrapper[] = R"(
#ifdef D3D_ALPHA_TEST
uniform vec4 d3d_alphatest;
#endif
void main()
{
    d3d_main();
#ifdef D3D_ALPHA_TEST
    float a = floor(clamp(d3d_color0.a, 0.0, 1.0) * 255.0 + 0.5);
    float r = d3d_alphatest.y;
    int f = int(d3d_alphatest.z);
    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||
                (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);
    if (!pass) discard;
#endif
}
)";

const char kPixelWrapperNoColour[] = R"(
void main()
{
    d3d_main();
}
)";

bool translate(std::vector<uint32_t>&& spirv, ShaderStage stage, ShaderCode& out, std::string& error) {
  spirv_cross::CompilerGLSL c(std::move(spirv));
  spirv_cross::ShaderResources res = c.get_shader_resources();
  const bool vertex = stage == ShaderStage::Vertex;
  const std::string prefix = vertex ? "vs" : "ps";
  out = ShaderCode();
  out.stage = stage;

  for (const auto& input : res.stage_inputs) {
    std::string semantic = semanticOf(c, input.id);
    if (vertex) {
      int location = semanticLocation(semantic);
      if (location < 0) {
        error = "vertex input '" + input.name + "' has the unsupported semantic " + semantic;
        return false;
      }
      c.set_decoration(input.id, spv::DecorationLocation, (uint32_t)location);
    } else {
      c.set_name(input.id, "v_" + semantic);
      c.unset_decoration(input.id, spv::DecorationLocation);
    }
    out.inputs.push_back(semantic);
  }

  bool hasColour = false;
  for (const auto& output : res.stage_outputs) {
    std::string semantic = semanticOf(c, output.id);
    if (vertex) {
      if (semantic == "POSITION0") {
        error = "vertex output '" + output.name + "': write the position as SV_Position, not POSITION";
        return false;
      }
      c.set_name(output.id, "v_" + semantic);
      c.unset_decoration(output.id, spv::DecorationLocation);
      out.outputs.push_back(semantic);
    } else if (c.get_decoration(output.id, spv::DecorationLocation) == 0) {
      c.set_name(output.id, "d3d_color0");
      hasColour = true;
    }
  }

  // Nothing it draws would land anywhere.
  if (vertex && std::none_of(res.builtin_outputs.begin(), res.builtin_outputs.end(),
                             [](const auto& b) { return b.builtin == spv::BuiltInPosition; })) {
    error = "the vertex shader writes no position (SV_Position)";
    return false;
  }
  // The same vertex shader puts a vertex at the same place in every program
  // it is linked into, as Direct3D's does: the device may draw a mesh's
  // depth first with a program of its own and then its colours at equal
  // depth (see gl_device.cpp).
  for (const auto& b : res.builtin_outputs)
    if (vertex && b.builtin == spv::BuiltInPosition) c.set_decoration(b.resource.id, spv::DecorationInvariant);

  for (const auto& block : res.uniform_buffers) {
    uint32_t binding = c.get_decoration(block.id, spv::DecorationBinding);
    std::string blockName = c.get_name(block.id);
    const spirv_cross::SPIRType& type = c.get_type(block.base_type_id);
    std::string typeName = c.get_name(block.base_type_id);
    bool global = blockName == "$Global" || typeName == "$Global";
    if (!global && binding != 1) {
      error = "cbuffer '" + typeName + "': only the integer constants' cbuffer at register(b1) is supported";
      return false;
    }
    if (!global && vertex) {
      // Nothing sets a vertex shader's integer registers: they would read 0.
      error = "cbuffer '" + typeName + "': integer constants are for pixel shaders only";
      return false;
    }
    (void)type;
    int count = flattenRegisters(c, block, prefix + (global ? "_c" : "_i"), !global, error);
    if (count < 0) return false;
    int limit = global ? (vertex ? kMaxVertexFloat : kMaxPixelFloat) : kMaxInt;
    if (count > limit) {
      error = "constants reach register " + std::to_string(count - 1) + ", beyond the " + std::to_string(limit) +
              " the stage has";
      return false;
    }
    (global ? out.floatRegisters : out.intRegisters) = count;
  }

  if (!res.separate_images.empty() || !res.separate_samplers.empty()) {
    error = "textures must be sampler2D or samplerCUBE with register(sN)";
    return false;
  }
  for (const auto& sampler : res.sampled_images) {
    if (vertex) {
      error = "sampler '" + sampler.name + "': vertex shaders cannot sample textures here";
      return false;
    }
    uint32_t unit = c.get_decoration(sampler.id, spv::DecorationBinding);
    if (unit >= D3DMAX_SAMPLERS) {
      error = "sampler '" + sampler.name + "' is beyond register s15";
      return false;
    }
    c.set_name(sampler.id, "ps_s" + std::to_string(unit));
    c.unset_decoration(sampler.id, spv::DecorationBinding);
    out.samplers.push_back((int)unit);
  }
  std::sort(out.samplers.begin(), out.samplers.end());

  spirv_cross::CompilerGLSL::Options options;
  options.version = 330;
  options.es = false;
  options.enable_420pack_extension = false;
  options.vertex.fixup_clipspace = vertex;
  c.set_common_options(options);
  std::string glsl = c.compile();

  const std::string entry = "void main()";
  size_t at = glsl.rfind(entry);
  if (at == std::string::npos) {
    error = "no entry point in the translated shader";
    return false;
  }
  glsl.replace(at, entry.size(), "void d3d_main()");
  glsl += vertex ? kVertexWrapper : (hasColour ? kPixelWrapper : kPixelWrapperNoColour);
  if (!vertex && glsl.find("dFdy(") != std::string::npos) {
    for (size_t d = glsl.find("dFdy("); d != std::string::npos; d = glsl.find("dFdy(", d + 8))
      glsl.replace(d, 5, "d3d_ddy(");
    glsl.insert(glsl.find('\n') + 1, "#define d3d_ddy(x) (-dFdy(x))\n");
  }
  out.glsl = std::move(glsl);
  return true;
}

}  // namespace

bool compileHlsl(const std::string& source, const std::string& name, ShaderStage stage,
                 const std::string& entryPoint, ShaderCode& out, std::string& error) {
  std::vector<uint32_t> spirv;
  if (!toSpirv(source, name, stage, entryPoint, spirv, error)) return false;
  try {
    if (!translate(std::move(spirv), stage, out, error)) {
      error = name + ": " + error;
      return false;
    }
  } catch (const spirv_cross::CompilerError& e) {
    error = name + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace Thornwick::gpu
