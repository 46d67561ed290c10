// D3DX: texture files through the device's texture upload, and HLSL sources
// through the compiler. Both work on any device, the null one included, so
// a missing or broken asset is found the same way with or without GL.
#include "platform/gpu/d3dx9.h"

#include <cstring>

#include "platform/gpu/DeviceBase.h"
#include "platform/gpu/HlslCompiler.h"
#include "platform/gpu/Image.h"
#include "platform/gpu/RefCounted.h"
#include "platform/os/Files.h"

namespace Thornwick::gpu {

namespace {

class Buffer final : public RefCounted<ID3DXBuffer> {
 public:
  explicit Buffer(const std::string& text) : bytes_(text.begin(), text.end()) { bytes_.push_back('\0'); }
  void* GetBufferPointer() override { return bytes_.data(); }
  DWORD GetBufferSize() override { return (DWORD)bytes_.size(); }

 private:
  std::vector<char> bytes_;
};

class ConstantTable final : public RefCounted<ID3DXConstantTable> {};

thread_local std::string lastTextureError;

HRESULT loadTexture(IDirect3DDevice9* device, LPCSTR file, UINT mipLevels, bool cube, D3DXIMAGE_INFO* info,
                    IDirect3DBaseTexture9** out) {
  std::string& error = lastTextureError;
  error.clear();
  auto* d = dynamic_cast<DeviceBase*>(device);
  if (!d || !file || !out) return D3DERR_INVALIDCALL;
  Image image;
  // As D3DX does, a file that will not load only fails: the renderer
  // carries on with no texture on that stage, and may ask why.
  if (!loadImageFile(file, image, error)) return D3DXERR_INVALIDDATA;
  if (image.cube != cube) {
    error = std::string(file) + (cube ? ": it is a 2D texture where a cube texture is wanted"
                                      : ": it is a cube texture where a 2D texture is wanted");
    return D3DXERR_INVALIDDATA;
  }
  if (mipLevels == D3DX_DEFAULT) mipLevels = 0;
  HRESULT r = d->createTexture(image, mipLevels, out);
  if (FAILED(r)) {
    error = std::string(file) + ": the device refused the texture";
    return r;
  }
  if (info) {
    *info = {image.width, image.height, 1, (*out)->GetLevelCount(), image.format,
             cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE, image.fileFormat};
  }
  return D3D_OK;
}

}  // namespace

}  // namespace Thornwick::gpu

using namespace Thornwick::gpu;

const char* D3DXGetLastTextureError() { return lastTextureError.c_str(); }

// Width, height, size, usage, format, pool, filters and colour key are what
// the renderer passes as "from the file" and "defaults"; the file decides.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR file, UINT, UINT, UINT mipLevels, DWORD,
                                     D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO* info,
                                     PALETTEENTRY*, IDirect3DTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  IDirect3DBaseTexture9* base = nullptr;
  HRESULT r = loadTexture(device, file, mipLevels, false, info, &base);
  if (SUCCEEDED(r)) *texture = static_cast<IDirect3DTexture9*>(base);
  return r;
}

HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* device, LPCSTR file, UINT, UINT mipLevels, DWORD,
                                         D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO* info,
                                         PALETTEENTRY*, IDirect3DCubeTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  IDirect3DBaseTexture9* base = nullptr;
  HRESULT r = loadTexture(device, file, mipLevels, true, info, &base);
  if (SUCCEEDED(r)) *texture = static_cast<IDirect3DCubeTexture9*>(base);
  return r;
}

HRESULT D3DXCompileShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, ID3DXInclude* include,
                                   LPCSTR entryPoint, LPCSTR profile, DWORD, ID3DXBuffer** shader,
                                   ID3DXBuffer** errors, ID3DXConstantTable** constants) {
  if (shader) *shader = nullptr;
  if (errors) *errors = nullptr;
  if (constants) *constants = nullptr;
  auto fail = [&](const std::string& message) {
    if (errors) *errors = new Buffer(message);
    return E_FAIL;
  };
  if (!file || !entryPoint || !profile || !shader) return D3DERR_INVALIDCALL;
  if (defines || include) return fail(std::string(file) + ": macros and include handlers are not supported");
  ShaderStage stage;
  if (std::strcmp(profile, "vs_3_0") == 0) {
    stage = ShaderStage::Vertex;
  } else if (std::strcmp(profile, "ps_3_0") == 0) {
    stage = ShaderStage::Pixel;
  } else {
    return fail(std::string(file) + ": unsupported profile '" + profile + "' (vs_3_0 or ps_3_0)");
  }
  std::string source;
  if (std::string why = Thornwick::os::readWholeFile(file, source, Thornwick::os::limits::kShader); !why.empty())
    return fail(std::string(file) + ": " + why);
  ShaderCode code;
  std::string error;
  if (!compileHlsl(source, file, stage, entryPoint, code, error)) return fail(error);
  *shader = new Buffer(code.serialize());
  if (constants) *constants = new ConstantTable();
  return D3D_OK;
}
