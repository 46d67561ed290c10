#pragma once
// A shader compiled from its HLSL source under "./assets/shader/" when it is
// made: the name's extension picks the profile ("vs" vs_3_0, "ps" ps_3_0),
// the entry point is "main". A source that is missing or does not compile
// ends the program through the fatal-error box, with the file and the
// compiler's message, rather than leaving a shader without code behind.
// Constants are set by register number, so the constant table is kept only
// to be released.
#include <string>

#include "core/Exception.h"
#include "core/FilePath.h"
#include "platform/gpu/d3dx9.h"

namespace Thornwick {

// Exception 1011 whose message names the shader file and quotes the
// compiler (or says what else failed); the exception owns the text.
class ShaderError : public Exception {
 public:
  explicit ShaderError(std::string text);
  ShaderError(const ShaderError& other);
  ShaderError& operator=(const ShaderError& other);
  const char* getMessage() const override { return text.c_str(); }

  std::string text;
};

class DX9Shader {
 public:
  virtual ~DX9Shader();

  FilePath filePath;  // of the name as requested ("dx9skybox.vs")
  uint32_t compileFlags = D3DXSHADER_OPTIMIZATION_LEVEL3;
  ID3DXBuffer* code = nullptr;
  ID3DXConstantTable* constantTable = nullptr;

 protected:
  // Compiles "./assets/shader/" + name with the profile for its extension.
  explicit DX9Shader(const std::string& name);
  DX9Shader(const DX9Shader&) = delete;
  DX9Shader& operator=(const DX9Shader&) = delete;
  const DWORD* byteCode() const { return static_cast<const DWORD*>(code->GetBufferPointer()); }
};

class DX9VertexShader : public DX9Shader {
 public:
  DX9VertexShader(IDirect3DDevice9* device, const std::string& name);
  ~DX9VertexShader() override;

  IDirect3DVertexShader9* shader = nullptr;
};

class DX9PixelShader : public DX9Shader {
 public:
  DX9PixelShader(IDirect3DDevice9* device, const std::string& name);
  ~DX9PixelShader() override;

  IDirect3DPixelShader9* shader = nullptr;
};

}  // namespace Thornwick
