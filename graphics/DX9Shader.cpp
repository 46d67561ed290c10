/*
 * Compiles shader sources from the shader folder and turns the compiled code into device shaders,
 * turning every failure into a ShaderError. The DX9Shader base constructor compiles first; the
 * vertex or pixel constructor then hands byteCode() to the device and checks the result with
 * requireShader. Teardown runs the other way: the derived destructor releases the device shader,
 * then the base releases the code and constant table. ShaderError keeps the inherited message
 * pointer aimed at its own string through construction, copying and assignment.
 */
#include "graphics/DX9Shader.h"

namespace Thornwick {

namespace {

const char* const kShaderFolder = "./assets/shader/";

// The extension is used as written, so "dx9skybox.vs" gives the profile "vs_3_0".
std::string profileFor(const FilePath& path) { return path.extension + "_3_0"; }

// Either a failed HRESULT or a null object counts as refusal, so a call that claims success but
// fills in nothing still throws.
void requireShader(HRESULT result, const void* shader, const char* kind, const std::string& name) {
  if (FAILED(result) || !shader)
    throw ShaderError(std::string("The device refused the ") + kind + " shader " + kShaderFolder + name + ".");
}

}  // namespace

// `message` points into the exception's own text, so that readers of the
// field see what getMessage gives; a copy points into its own copy.
ShaderError::ShaderError(std::string message) : Exception(ErrorDeviceRestore), text(std::move(message)) {
  this->message = text.c_str();
}

ShaderError::ShaderError(const ShaderError& other) : Exception(other), text(other.text) { message = text.c_str(); }

ShaderError& ShaderError::operator=(const ShaderError& other) {
  Exception::operator=(other);
  text = other.text;
  message = text.c_str();
  return *this;
}

DX9Shader::DX9Shader(const std::string& name) : filePath(name) {
  const std::string source = kShaderFolder + name;
  ID3DXBuffer* errors = nullptr;
  HRESULT result = D3DXCompileShaderFromFileA(source.c_str(), nullptr, nullptr, "main", profileFor(filePath).c_str(),
                                              compileFlags, &code, &errors, &constantTable);
  // Success needs the code buffer as well; any warnings left in the error buffer are dropped here.
  if (SUCCEEDED(result) && code) {
    if (errors) errors->Release();
    return;
  }
  std::string message = "The shader " + source + " could not be compiled.";
  if (errors) {
    message += "\n";
    message += static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  // A constructor that throws never runs its own destructor, so whatever the compiler did produce
  // is released here before the throw.
  if (code) code->Release();
  if (constantTable) constantTable->Release();
  throw ShaderError(message);
}

DX9Shader::~DX9Shader() {
  if (code) code->Release();
  if (constantTable) constantTable->Release();
}

// The base is fully built by now, so if requireShader throws, ~DX9Shader still runs and releases
// the compiled code.
DX9VertexShader::DX9VertexShader(IDirect3DDevice9* device, const std::string& name) : DX9Shader(name) {
  const HRESULT result = device->CreateVertexShader(byteCode(), &shader);
  requireShader(result, shader, "vertex", name);
}

DX9VertexShader::~DX9VertexShader() {
  if (shader) shader->Release();
}

DX9PixelShader::DX9PixelShader(IDirect3DDevice9* device, const std::string& name) : DX9Shader(name) {
  const HRESULT result = device->CreatePixelShader(byteCode(), &shader);
  requireShader(result, shader, "pixel", name);
}

DX9PixelShader::~DX9PixelShader() {
  if (shader) shader->Release();
}

}  // namespace Thornwick
