#pragma once
// HLSL (shader model 3.0 subset, see "platform/gpu/d3dx9.h") to GLSL 330,
// by way of glslang's HLSL front end and SPIRV-Cross, with the fix-ups that
// make the result behave as the shader did on Direct3D 9.
#include <string>

#include "platform/gpu/ShaderCode.h"

namespace Thornwick::gpu {

// True with `out` filled, or false with the compiler's message in `error`.
// `name` prefixes the messages (the file the source came from).
bool compileHlsl(const std::string& source, const std::string& name, ShaderStage stage,
                 const std::string& entryPoint, ShaderCode& out, std::string& error);

}  // namespace Thornwick::gpu
