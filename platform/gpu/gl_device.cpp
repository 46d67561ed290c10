// The GL device: Direct3D 9's device state applied to OpenGL 3.3 core when
// a draw runs.
//
// - The back buffer is a framebuffer object (RGBA8 + depth 24 / stencil 8)
//   of the presentation size, independent of the window as on Direct3D;
//   Present stretches it into the window (or, headless, into an off-screen
//   "window" image) and swaps.
// - State is applied lazily: a draw applies only what the setters marked.
// - One VAO serves every draw; attributes are located by semantic, so the
//   vertex declarations and the compiled shaders meet on the same table.
// - Programs are linked on first use of a (vertex, pixel) shader pair and
//   kept; each keeps track of which register-file changes it has seen, so
//   constants set before a shader switch reach the next shader too, and it
//   uploads only the registers that changed since it last drew.
// - A pixel shader becomes one GL shader per way it is drawn: with the alpha
//   test or without (a shader that may discard keeps llvmpipe from testing
//   depth before shading), and with the 2D sampler stages that hold a
//   texture of one colour read as that colour (the default maps the models
//   are given: llvmpipe then drops the sampling and whatever the colour
//   makes moot, a highlight of strength 0 say), and with its integer
//   registers compiled in (its loops over them unrolled). The picture is
//   the same.
// - On a software renderer, runs of opaque draws are drawn depth first (see
//   HeldDraw): each pixel is shaded once, for the mesh that shows there.
// - The back buffer holds Direct3D's top row as GL's row 0 (the shaders
//   turn clip space over, see HlslCompiler.cpp), so that GL's fill rule
//   takes the pixels Direct3D's takes; Present turns the image the right way
//   up for a real window, and the headless window keeps it as it is.
// Only one GL device is current at a time (the game has one).
#include <epoxy/gl.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/gpu/DeviceBase.h"
#include "platform/gpu/Dxt.h"
#include "platform/gpu/Image.h"
#include "platform/gpu/gl_context.h"
#include "platform/window/sdl_window.h"

namespace Thornwick::gpu {

namespace {

GLenum compareFunction(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum blendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum minFilter(DWORD min, DWORD mip) {
  bool linear = min != D3DTEXF_POINT;
  if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLenum wrapMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

struct PixelFormat {
  GLenum internal, format, type;
  GLint swizzle[4];
  bool compressed;
};

bool pixelFormat(D3DFORMAT f, PixelFormat& out) {
  const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {rgba[0], rgba[1], rgba[2], rgba[3]}, false};
  switch (f) {
    case D3DFMT_A8R8G8B8: return true;
    case D3DFMT_X8R8G8B8: out.swizzle[3] = GL_ONE; return true;
    case D3DFMT_R5G6B5: out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false}; return true;
    case D3DFMT_A8: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false}; return true;
    case D3DFMT_L8: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false}; return true;
    case D3DFMT_DXT1: out.internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; out.compressed = true; return true;
    case D3DFMT_DXT3: out.internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; out.compressed = true; return true;
    case D3DFMT_DXT5: out.internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; out.compressed = true; return true;
    default: return false;
  }
}

struct Attribute {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

// Where an attribute location reads from, as last handed to GL.
struct AttributeSource {
  GLuint buffer = 0;
  GLint size = 0;
  GLenum type = 0;
  GLboolean normalized = GL_FALSE;
  GLsizei stride = -1;
  uintptr_t offset = 0;
  GLuint divisor = 0;
  bool operator==(const AttributeSource&) const = default;
};

Attribute attributeOf(BYTE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};  // 0..255 as floats, as on Direct3D 9
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    default: return {4, GL_FLOAT, GL_FALSE};
  }
}

// GL calls go to the current context, so a second device would draw into
// the first one's; the game has one device, and tests make them in turn.
int liveDevices = 0;

using IntRegisters = std::array<std::array<int, 4>, kPixelIntRegisters>;

// How a pixel shader is drawn: with the alpha test or not, per sampler
// stage 0 (sampled) or the one colour it reads as (0xAABBGGRR, bit 32 set),
// and with its integer registers read from the device or compiled in as the
// values in `ints`. Direct3D 9 keeps integer registers for static flow
// control (loop counts, which lights there are), so a driver compiles a
// program per set it meets: its loops then run a known number of times and
// its tests on them go, which a software renderer, running every branch of
// a pixel shader masked, gains most from.
struct PixelVariant {
  bool alphaTest = false;
  std::array<uint64_t, D3DMAX_SAMPLERS> folded{};
  bool intsFolded = false;
  IntRegisters ints{};
  // No pixel shader at all and no colour written: the first of the two
  // passes of a run drawn depth first.
  bool depthOnly = false;
  auto operator<=>(const PixelVariant&) const = default;
};

// Sets of integer registers compiled into one pixel shader at most; any
// further set is read from the registers, by the program compiled without.
constexpr size_t kFoldedIntSets = 8;

struct ProgramKey {
  const void* vs = nullptr;
  const void* ps = nullptr;
  PixelVariant variant;
  auto operator<=>(const ProgramKey&) const = default;
};

// A register array of a program: its elements' locations, as many as the
// linker kept, and the register-file change it has caught up with.
struct Registers {
  std::vector<GLint> at;
  uint64_t seen = 0;
};

struct Program {
  GLuint id = 0;
  bool failed = false;
  Registers vsC, psC, psI;
  GLint halfPixel = -1, alphaTest = -1;
  float halfPixelSet[2] = {0, 0};
  float alphaTestSet[4] = {-1, 0, 0, 0};
};

// What a pixel shader's text allows: the 2D sampler stages it reads only
// through texture(), textureLod(), textureGrad() or textureProj(), which can
// be read as one colour instead.
struct PixelShaderInfo {
  uint32_t foldable = 0;
  bool keepsEveryPixel = false;  // neither discards nor writes depth
  std::map<PixelVariant, GLuint> compiled;
  std::set<IntRegisters> intSets;  // compiled in, or about to be
};

const char* const kSamplingFunctions[] = {"texture(", "textureLod(", "textureGrad(", "textureProj("};

uint32_t foldableStages(const std::string& glsl, const std::vector<int>& samplers) {
  uint32_t stages = 0;
  for (int unit : samplers) {
    const std::string name = "ps_s" + std::to_string(unit);
    const std::string declaration = "uniform sampler2D " + name + ";";
    if (glsl.find(declaration) == std::string::npos) continue;
    bool onlySampled = true;
    for (size_t at = glsl.find(name); at != std::string::npos && onlySampled; at = glsl.find(name, at + 1)) {
      const char next = at + name.size() < glsl.size() ? glsl[at + name.size()] : ' ';
      if (std::isalnum((unsigned char)next) || next == '_') continue;  // ps_s1 in ps_s12
      if (at >= 18 && glsl.compare(at - 18, declaration.size(), declaration) == 0) continue;
      bool sampled = false;
      for (const char* f : kSamplingFunctions) {
        const size_t n = std::strlen(f);
        if (at >= n && glsl.compare(at - n, n, f) == 0 && next == ',') sampled = true;
      }
      onlySampled = sampled;
    }
    if (onlySampled) stages |= 1u << unit;
  }
  return stages;
}

// The pixel shader's GLSL for one variant.
std::string variantSource(const std::string& glsl, const PixelVariant& variant) {
  std::string out = glsl;
  for (int unit = 0; unit < (int)D3DMAX_SAMPLERS; ++unit) {
    const uint64_t folded = variant.folded[unit];
    if (!folded) continue;
    const std::string name = "ps_s" + std::to_string(unit), call = "d3d_fold" + std::to_string(unit) + "(";
    for (const char* f : kSamplingFunctions) {
      const std::string use = std::string(f) + name + ",";
      for (size_t at = out.find(use); at != std::string::npos; at = out.find(use, at + call.size()))
        out.replace(at, use.size(), call);
    }
    char colour[96];
    std::snprintf(colour, sizeof colour, "vec4(%.9g, %.9g, %.9g, %.9g)", (float)(folded & 0xFF) * (1.0f / 255.0f),
                  (float)(folded >> 8 & 0xFF) * (1.0f / 255.0f), (float)(folded >> 16 & 0xFF) * (1.0f / 255.0f),
                  (float)(folded >> 24 & 0xFF) * (1.0f / 255.0f));
    std::string functions;
    for (const char* parameters : {"vec2 c", "vec2 c, float b", "vec3 c", "vec3 c, float b", "vec4 c",
                                   "vec4 c, float b", "vec2 c, vec2 x, vec2 y"})
      functions += "vec4 " + call + parameters + ") { return " + colour + "; }\n";
    const std::string declaration = "uniform sampler2D " + name + ";\n";
    out.insert(out.find(declaration) + declaration.size(), functions);
  }
  if (variant.intsFolded) {
    // "uniform ivec4 ps_i[N];" becomes a constant array of the same name.
    const size_t at = out.find("uniform ivec4 ps_i[");
    const size_t open = out.find('[', at), end = out.find("];", at);
    if (at != std::string::npos && end != std::string::npos) {
      const int n = std::atoi(out.c_str() + open + 1);
      std::string values = "const ivec4 ps_i[" + std::to_string(n) + "] = ivec4[" + std::to_string(n) + "](";
      for (int r = 0; r < n && r < (int)kPixelIntRegisters; ++r) {
        const std::array<int, 4>& v = variant.ints[(size_t)r];
        values += (r ? ", ivec4(" : "ivec4(") + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
                  std::to_string(v[2]) + ", " + std::to_string(v[3]) + ")";
      }
      out.replace(at, end + 2 - at, values + ");");
    }
  }
  if (variant.alphaTest) out.insert(out.find('\n') + 1, "#define D3D_ALPHA_TEST\n");
  return out;
}

// Whether no texel of any level lets anything through.
bool opaque(const Image& image) {
  switch (image.format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_L8: return true;
    case D3DFMT_A8R8G8B8:
      for (const std::vector<uint8_t>& level : image.data)
        for (size_t at = 3; at < level.size(); at += 4)
          if (level[at] != 0xFF) return false;
      return true;
    default: return false;  // A8, and the compressed formats as stored
  }
}

// The colour a texture gives wherever it is sampled, when all its texels
// hold the same one (uncompressed formats whose channels GL keeps as bytes).
bool oneColour(const Image& image, uint32_t& colour) {
  UINT size = 0;
  switch (image.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: size = 4; break;
    case D3DFMT_A8:
    case D3DFMT_L8: size = 1; break;
    default: return false;
  }
  const std::vector<uint8_t>& first = image.data.empty() ? std::vector<uint8_t>() : image.data[0];
  if (first.size() < size) return false;
  for (const std::vector<uint8_t>& level : image.data)
    for (size_t at = 0; at + size <= level.size(); at += size)
      if (std::memcmp(level.data() + at, first.data(), size) != 0) return false;
  const uint8_t* p = first.data();
  switch (image.format) {
    case D3DFMT_A8R8G8B8: colour = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; break;
    case D3DFMT_X8R8G8B8: colour = 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; break;
    case D3DFMT_A8: colour = (uint32_t)p[0] << 24; break;
    default: colour = 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[0] << 8 | p[0]; break;
  }
  return true;
}

class GlDevice final : public DeviceBase {
 public:
  GlDevice(IDirect3D9* owner, std::unique_ptr<GlContext> context, UINT windowWidth, UINT windowHeight,
           const D3DPRESENT_PARAMETERS& params)
      : DeviceBase(owner, params),
        context_(std::move(context)),
        windowWidth_(windowWidth),
        windowHeight_(windowHeight) {
    ++liveDevices;
  }

  ~GlDevice() override {
    held_.clear();  // never drawn: nothing will show them
    if (depthOnlyShader_) glDeleteShader(depthOnlyShader_);
    for (const Coverage& c : coverage_)
      if (c.query) glDeleteQueries(1, &c.query);
    for (auto& entry : programs_)
      if (entry.second.id) glDeleteProgram(entry.second.id);
    glDeleteSamplers((GLsizei)D3DMAX_SAMPLERS, samplers_);
    glDeleteVertexArrays(1, &vao_);
    deleteBackBuffer();
    if (windowFbo_) glDeleteFramebuffers(1, &windowFbo_);
    if (windowColour_) glDeleteRenderbuffers(1, &windowColour_);
    context_.reset();
    --liveDevices;
  }

  HRESULT init(D3DPRESENT_PARAMETERS& params) {
    s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    software_ = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
    depthFirst_ = software_;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenSamplers((GLsizei)D3DMAX_SAMPLERS, samplers_);
    for (GLuint unit = 0; unit < D3DMAX_SAMPLERS; ++unit) glBindSampler(unit, samplers_[unit]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!context_->window()) {
      windowColour_ = renderbuffer(GL_RGBA8, windowWidth_, windowHeight_);
      glGenFramebuffers(1, &windowFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, windowColour_);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    } else {
      pacer_.setEnabled(true);
    }
    settleParams(params);
    return reset(params);
  }

  void setDepthFirst(bool on) override {
    flushHeld();
    depthFirst_ = on;
  }

  void drawHeld() override { flushHeld(); }

  bool readBackBuffer(std::vector<uint32_t>& argb, UINT& width, UINT& height) override {
    flushHeld();
    width = backWidth_;
    height = backHeight_;
    return readFramebuffer(backFbo_, width, height, /*topRowFirst=*/true, argb);
  }

  bool readWindow(std::vector<uint32_t>& argb, UINT& width, UINT& height) override {
    flushHeld();
    if (!windowFbo_) return false;
    width = windowWidth_;
    height = windowHeight_;
    return readFramebuffer(windowFbo_, width, height, /*topRowFirst=*/true, argb);
  }

 protected:
  HRESULT createBuffer(BufferData& data) override {
    flushHeld();
    clearErrors();
    glGenBuffers(1, &data.gl);
    glBindBuffer(GL_ARRAY_BUFFER, data.gl);
    glBufferData(GL_ARRAY_BUFFER, data.length, data.shadow.data(), usageOf(data));
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
  }

  void updateBuffer(BufferData& data, UINT offset, UINT size, bool discard) override {
    flushHeld();
    glBindBuffer(GL_ARRAY_BUFFER, data.gl);
    // DISCARD orphans the storage: draws already made keep the old contents
    // and the new ones need no wait for them.
    if (discard) glBufferData(GL_ARRAY_BUFFER, data.length, nullptr, usageOf(data));
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, data.shadow.data() + offset);
  }

  void* mapDiscarded(BufferData& data, UINT offset, UINT size) override {
    flushHeld();
    glBindBuffer(GL_ARRAY_BUFFER, data.gl);
    return glMapBufferRange(GL_ARRAY_BUFFER, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  }

  void unmap(BufferData& data) override {
    flushHeld();
    glBindBuffer(GL_ARRAY_BUFFER, data.gl);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }

  void readBack(BufferData& data) override {
    flushHeld();
    glBindBuffer(GL_ARRAY_BUFFER, data.gl);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, data.length, data.shadow.data());
  }

  void destroyBuffer(BufferData& data) override {
    flushHeld();
    if (data.mapped) unmap(data);
    glDeleteBuffers(1, &data.gl);
    if (boundIndices_ == data.gl) boundIndices_ = 0;
    // GL drops a deleted buffer from the vertex arrays, and may hand its
    // name out again.
    for (AttributeSource& held : attributes_)
      if (held.buffer == data.gl) held = AttributeSource{};
    dirty_.input = true;
  }

  HRESULT uploadTexture(TextureData& data, const Image& file, bool generateMips) override {
    flushHeld();
    PixelFormat pf;
    if (!pixelFormat(file.format, pf)) return D3DERR_WRONGTEXTUREFORMAT;
    // Block-compressed texels go to a GL without S3TC, or to one that
    // samples in software, decoded (see Dxt.h).
    Image decoded;
    if (pf.compressed && (!s3tc_ || software_)) {
      decoded = file;
      decoded.format = D3DFMT_A8R8G8B8;
      for (UINT face = 0; face < file.faces(); ++face)
        for (UINT level = 0; level < file.levels; ++level) {
          const UINT w = std::max(1u, file.width >> level), h = std::max(1u, file.height >> level);
          if (!decodeDxt(file.format, w, h, file.level(face, level), decoded.data[face * file.levels + level]))
            return D3DERR_INVALIDCALL;
        }
      pixelFormat(decoded.format, pf);
    }
    const Image& image = pf.compressed || decoded.data.empty() ? file : decoded;
    GLenum target = data.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    clearErrors();
    glGenTextures(1, &data.gl);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, data.gl);
    dirty_.textures |= 1u;  // unit 0 now holds this texture, not the stage's
    (data.cube ? boundCube_ : bound2D_)[0] = data.gl;
    UINT given = std::min(data.levels, image.levels);
    for (UINT face = 0; face < image.faces(); ++face) {
      GLenum faceTarget = data.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
      for (UINT level = 0; level < given; ++level) {
        GLsizei w = (GLsizei)std::max(1u, image.width >> level), h = (GLsizei)std::max(1u, image.height >> level);
        const std::vector<uint8_t>& bytes = image.level(face, level);
        if (pf.compressed)
          glCompressedTexImage2D(faceTarget, (GLint)level, pf.internal, w, h, 0, (GLsizei)bytes.size(), bytes.data());
        else
          glTexImage2D(faceTarget, (GLint)level, (GLint)pf.internal, w, h, 0, pf.format, pf.type, bytes.data());
      }
    }
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, (GLint)data.levels - 1);
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, pf.swizzle);
    if (generateMips) glGenerateMipmap(target);
    data.oneColour = !data.cube && oneColour(image, data.colour);
    data.opaque = opaque(image);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &data.gl);
      data.gl = 0;
      return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
  }

  void destroyTexture(TextureData& data) override {
    flushHeld();
    glDeleteTextures(1, &data.gl);
    // GL unbinds a texture it deletes: its name is bound nowhere now.
    for (UINT unit = 0; unit < D3DMAX_SAMPLERS; ++unit) {
      if (bound2D_[unit] == data.gl) bound2D_[unit] = 0;
      if (boundCube_[unit] == data.gl) boundCube_[unit] = 0;
    }
    dirty_.textures = ~0u;
  }

  // The shader's GL object as it is drawn without the alpha test and with
  // every stage sampled; the variants are compiled when a draw needs them.
  HRESULT createShader(ShaderData& data) override {
    flushHeld();
    const bool vertex = data.code.stage == ShaderStage::Vertex;
    data.gl = compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, data.code.glsl);
    return data.gl ? D3D_OK : D3DERR_INVALIDCALL;
  }

  void destroyShader(const void* shader, ShaderData& data) override {
    flushHeld();
    for (auto it = programs_.begin(); it != programs_.end();) {
      if (it->first.vs == shader || it->first.ps == shader) {
        if (current_ == &it->second) current_ = nullptr;
        if (it->second.id) glDeleteProgram(it->second.id);
        it = programs_.erase(it);
      } else {
        ++it;
      }
    }
    auto info = pixelShaders_.find(shader);
    if (info != pixelShaders_.end()) {
      for (auto& [variant, id] : info->second.compiled)
        if (id && id != data.gl) glDeleteShader(id);
      pixelShaders_.erase(info);
    }
    glDeleteShader(data.gl);
    dirty_.shaders = true;
  }

  HRESULT clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                DWORD stencil) override {
    flushHeld();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                   (colour >> 24) / 255.0f);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    // Direct3D clears depth and stencil whatever the write masks say; GL
    // honours them, so they are opened for the clear and re-applied later.
    if (flags & D3DCLEAR_ZBUFFER) {
      glClearDepth(z);
      glDepthMask(GL_TRUE);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
      glClearStencil((GLint)stencil);
      glStencilMask(~0u);
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (count == 0) {
      glClear(mask);
    } else {
      glEnable(GL_SCISSOR_TEST);
      for (DWORD i = 0; i < count; ++i) {
        const D3DRECT& r = rects[i];
        LONG x1 = std::max<LONG>(r.x1, 0), y1 = std::max<LONG>(r.y1, 0);
        LONG x2 = std::min<LONG>(r.x2, (LONG)backWidth_), y2 = std::min<LONG>(r.y2, (LONG)backHeight_);
        if (x2 <= x1 || y2 <= y1) continue;
        glScissor(x1, y1, x2 - x1, y2 - y1);  // the back buffer's row 0 is the top
        glClear(mask);
      }
      glDisable(GL_SCISSOR_TEST);
    }
    dirty_.render = true;
    return D3D_OK;
  }

  HRESULT draw(const DrawCall& call) override {
    if (mayHold()) {
      hold(call);
      return D3D_OK;
    }
    flushHeld();
    return drawNow(call);
  }

 private:
  // Drawing depth first. A software renderer pays for every pixel it
  // shades, and of overlapping opaque meshes only the nearest shows: so a
  // run of draws that write depth and test it LESSEQUAL, blend nothing and
  // keep every pixel they shade is held back (each with the state it was
  // made in) until anything else reaches GL, and then drawn twice: depth
  // alone (no pixel shader, colour writes off), then as made, when each
  // pixel passes only for the draws nearest there. The picture is the same
  // as drawn in one go: at each pixel the last fragment at the nearest depth
  // passed then and passes now, and none other does, since the vertex
  // shaders' positions are invariant and both passes see the same depths.
  // That holds as well when only some of them go depth first, which is
  // worth it only for a draw that covers enough pixels to hide others (or
  // itself): how many it showed is counted now and then, and a draw that
  // showed few is drawn once, after the others' depth.
  struct HeldDraw {
    DrawCall call;
    size_t place;  // among the draws held since the last Present
    // Its state in heldStates_: the device state up to the registers, then
    // the registers its shaders read (the others it does not care about).
    size_t at;
    UINT vertexFloats, pixelFloats, pixelInts;
  };
  static constexpr size_t kBindings = offsetof(DeviceState, vertexFloat);
  // A run is drawn once this many draws are held, which bounds the memory.
  static constexpr size_t kHoldAtMost = 1024;
  // What a draw at that place showed when last counted (a query pending
  // meanwhile); unknown counts as many.
  struct Coverage {
    GLuint query = 0;
    bool pending = false;
    GLuint pixels = ~0u;
  };
  // A depth-first draw costs about what shading this many pixels does.
  static constexpr GLuint kDepthFirstPixels = 2048;
  // Draws past this many in a frame share the last place.
  static constexpr size_t kPlaces = 4096;
  // A count costs the renderer a state change or two, so each frame counts
  // this many places, the next ones each frame, round the frame's draws.
  static constexpr size_t kCountPerFrame = 8;

  Coverage& coverageAt(size_t place) {
    if (place >= coverage_.size()) coverage_.resize(place + 1);
    Coverage& c = coverage_[place];
    if (c.pending) {
      GLuint available = GL_FALSE;
      glGetQueryObjectuiv(c.query, GL_QUERY_RESULT_AVAILABLE, &available);
      if (available) {
        glGetQueryObjectuiv(c.query, GL_QUERY_RESULT, &c.pixels);
        c.pending = false;
      }
    }
    return c;
  }

  bool mayHold() {
    if (!depthFirst_ || flushing_) return false;
    const DWORD* rs = state_.render;
    if (!rs[D3DRS_ZENABLE] || !rs[D3DRS_ZWRITEENABLE] || rs[D3DRS_ZFUNC] != D3DCMP_LESSEQUAL ||
        rs[D3DRS_ALPHABLENDENABLE] || rs[D3DRS_ALPHATESTENABLE] || rs[D3DRS_FILLMODE] != D3DFILL_SOLID)
      return false;
    if (!infoOf(state_.pixelShader).keepsEveryPixel) return false;
    // A draw that cannot be drawn says so now, as it would have.
    const ProgramKey key{state_.vertexShader, state_.pixelShader, variantFor(state_.pixelShader)};
    return !programFor(key).failed;
  }

  void hold(const DrawCall& call) {
    const auto used = [](int registers, UINT most) { return (UINT)std::clamp(registers, 0, (int)most); };
    const VertexShader* vs = state_.vertexShader;
    const PixelShader* ps = state_.pixelShader;
    const HeldDraw d{call,
                     std::min(heldThisFrame_++, kPlaces - 1),
                     heldStates_.size(),
                     used(vs ? vs->data.code.floatRegisters : 0, kVertexFloatRegisters),
                     used(ps ? ps->data.code.floatRegisters : 0, kPixelFloatRegisters),
                     used(ps ? ps->data.code.intRegisters : 0, kPixelIntRegisters)};
    const size_t registers = sizeof state_.vertexFloat[0] * (d.vertexFloats + d.pixelFloats + d.pixelInts);
    heldStates_.resize(d.at + kBindings + registers);
    unsigned char* p = heldStates_.data() + d.at;
    std::memcpy(p, &state_, kBindings);
    p += kBindings;
    std::memcpy(p, state_.vertexFloat, sizeof state_.vertexFloat[0] * d.vertexFloats);
    p += sizeof state_.vertexFloat[0] * d.vertexFloats;
    std::memcpy(p, state_.pixelFloat, sizeof state_.pixelFloat[0] * d.pixelFloats);
    p += sizeof state_.pixelFloat[0] * d.pixelFloats;
    std::memcpy(p, state_.pixelInt, sizeof state_.pixelInt[0] * d.pixelInts);
    held_.push_back(d);
    if (held_.size() >= kHoldAtMost) flushHeld();
  }

  // Puts a held draw's state in place, for what that draw reads.
  void restore(const HeldDraw& d) {
    const unsigned char* p = replayingStates_.data() + d.at;
    std::memcpy(static_cast<void*>(&bindings_), p, kBindings);
    restoreBindings(bindings_);
    p += kBindings;
    restoreRegisters(reinterpret_cast<const float(*)[4]>(p), d.vertexFloats, state_.vertexFloat, dirty_.vertexFloat);
    p += sizeof state_.vertexFloat[0] * d.vertexFloats;
    restoreRegisters(reinterpret_cast<const float(*)[4]>(p), d.pixelFloats, state_.pixelFloat, dirty_.pixelFloat);
    p += sizeof state_.pixelFloat[0] * d.pixelFloats;
    restoreRegisters(reinterpret_cast<const int(*)[4]>(p), d.pixelInts, state_.pixelInt, dirty_.pixelInt);
  }

  void flushHeld() {
    if (held_.empty() || flushing_) return;
    flushing_ = true;
    replaying_.swap(held_);
    replayingStates_.swap(heldStates_);
    const DeviceState now = state_;
    for (const bool depth : {true, false}) {
      depthPass_ = depth;
      dirty_.render = dirty_.shaders = true;
      for (const HeldDraw& d : replaying_) {
        Coverage& c = coverageAt(d.place);
        if (depth && c.pixels < kDepthFirstPixels) continue;
        restore(d);
        const bool count = !depth && !c.pending && d.place - countFrom_ < kCountPerFrame;
        if (count) {
          if (!c.query) glGenQueries(1, &c.query);
          glBeginQuery(GL_SAMPLES_PASSED, c.query);
        }
        drawNow(d.call);
        if (count) {
          glEndQuery(GL_SAMPLES_PASSED);
          c.pending = true;
        }
      }
    }
    depthPass_ = false;
    dirty_.render = dirty_.shaders = true;
    restoreBindings(now);
    restoreRegisters(now.vertexFloat, kVertexFloatRegisters, state_.vertexFloat, dirty_.vertexFloat);
    restoreRegisters(now.pixelFloat, kPixelFloatRegisters, state_.pixelFloat, dirty_.pixelFloat);
    restoreRegisters(now.pixelInt, kPixelIntRegisters, state_.pixelInt, dirty_.pixelInt);
    replaying_.clear();  // keeping their room for the next run
    replayingStates_.clear();
    flushing_ = false;
  }

  // Puts the state up to the registers in place, copying and marking only
  // what differs.
  void restoreBindings(const DeviceState& s) {
    if (std::memcmp(s.render, state_.render, sizeof s.render) != 0) {
      std::memcpy(state_.render, s.render, sizeof s.render);
      dirty_.render = true;
    }
    for (UINT stage = 0; stage < D3DMAX_SAMPLERS; ++stage) {
      if (std::memcmp(s.sampler[stage], state_.sampler[stage], sizeof s.sampler[stage]) != 0) {
        std::memcpy(state_.sampler[stage], s.sampler[stage], sizeof s.sampler[stage]);
        dirty_.samplers |= 1u << stage;
      }
      if (s.textures[stage] != state_.textures[stage]) {
        state_.textures[stage] = s.textures[stage];
        dirty_.textures |= 1u << stage;
      }
    }
    for (UINT i = 0; i < D3DMAX_STREAMS; ++i) {
      const StreamBinding &a = s.streams[i], &b = state_.streams[i];
      if (a.buffer != b.buffer || a.offset != b.offset || a.stride != b.stride || a.frequency != b.frequency) {
        state_.streams[i] = a;
        dirty_.input = true;
      }
    }
    if (s.declaration != state_.declaration || s.indices != state_.indices) {
      state_.declaration = s.declaration;
      state_.indices = s.indices;
      dirty_.input = true;
    }
    if (s.vertexShader != state_.vertexShader || s.pixelShader != state_.pixelShader) {
      state_.vertexShader = s.vertexShader;
      state_.pixelShader = s.pixelShader;
      dirty_.shaders = true;
    }
  }

  // Of the first n registers, those from the first to the last that differ,
  // copied and marked.
  template <class T, UINT N, UINT M>
  static void restoreRegisters(const T (*from)[4], UINT n, T (&to)[N][4], RegisterChanges<M>& changes) {
    if (n == 0 || std::memcmp(from, to, n * sizeof to[0]) == 0) return;
    UINT first = 0, last = n - 1;
    while (std::memcmp(from[first], to[first], sizeof from[first]) == 0) ++first;
    while (std::memcmp(from[last], to[last], sizeof from[last]) == 0) --last;
    std::memcpy(to[first], from[first], (last - first + 1) * sizeof from[first]);
    changes.changed(first, last - first + 1);
  }

  HRESULT drawNow(const DrawCall& call) {
    if (dirty_.render) applyRenderStates();
    const bool texturesChanged = dirty_.textures != 0;
    // Depth alone samples nothing: the textures wait for the colours.
    if (!depthPass_) {
      if (texturesChanged) applyTextures();  // before the samplers, which depend on the textures' levels
      if (dirty_.samplers) applySamplers();
    }
    if (dirty_.input || call.instanceStream != instanceStream_) applyInput(call.instanceStream);
    if (!applyProgram(texturesChanged)) return D3DERR_INVALIDCALL;
    GLsizei count = (GLsizei)(call.primitives * 3);
    if (!call.indexed) {
      glDrawArrays(GL_TRIANGLES, (GLint)call.start, count);
      return D3D_OK;
    }
    bool shortIndices = state_.indices->data.format == D3DFMT_INDEX16;
    GLenum type = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    auto* offset = reinterpret_cast<const void*>((uintptr_t)call.start * (shortIndices ? 2 : 4));
    if (call.instanceStream >= 0)
      glDrawElementsInstancedBaseVertex(GL_TRIANGLES, count, type, offset, (GLsizei)call.instances, call.baseVertex);
    else
      glDrawElementsBaseVertex(GL_TRIANGLES, count, type, offset, call.baseVertex);
    return D3D_OK;
  }

 protected:
  HRESULT reset(const D3DPRESENT_PARAMETERS& params) override {
    flushHeld();
    if (SDL_Window* window = context_->window()) {
      bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
      if (fullscreen != !params.Windowed)
        SDL_SetWindowFullscreen(window, params.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      SDL_GL_SetSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }
    if (!makeBackBuffer(params.BackBufferWidth, params.BackBufferHeight)) return D3DERR_NOTAVAILABLE;
    current_ = nullptr;
    dirty_.markAll();
    return D3D_OK;
  }

  HRESULT present() override {
    flushHeld();
    countFrom_ += kCountPerFrame;
    if (countFrom_ >= heldThisFrame_) countFrom_ = 0;
    heldThisFrame_ = 0;
    int width = (int)windowWidth_, height = (int)windowHeight_;
    if (context_->window()) context_->drawableSize(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFbo_);  // 0, the window's own, when there is one
    bool sameSize = (UINT)width == backWidth_ && (UINT)height == backHeight_;
    // A real window's row 0 is its bottom, so the image is turned the right
    // way up on the way. The headless window keeps the back buffer's
    // orientation: a plain copy, which llvmpipe makes without drawing.
    const GLint top = windowFbo_ ? 0 : height, bottom = windowFbo_ ? height : 0;
    glBlitFramebuffer(0, 0, (GLint)backWidth_, (GLint)backHeight_, 0, top, width, bottom, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    context_->swap();
    glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    return D3D_OK;
  }

  void resolveBackBufferSize(D3DPRESENT_PARAMETERS& params) override {
    int width = (int)windowWidth_, height = (int)windowHeight_;
    if (context_->window()) context_->drawableSize(width, height);
    if (params.BackBufferWidth == 0) params.BackBufferWidth = (UINT)std::max(width, 1);
    if (params.BackBufferHeight == 0) params.BackBufferHeight = (UINT)std::max(height, 1);
  }

 private:
  // So that the check after a creation sees only its own errors.
  static void clearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
  }

  static GLenum usageOf(const BufferData& data) {
    return (data.usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  }

  static std::string infoLog(GLuint id, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
    std::string log((size_t)std::max(length, 1), '\0');
    program ? glGetProgramInfoLog(id, length, nullptr, log.data()) : glGetShaderInfoLog(id, length, nullptr, log.data());
    return log.c_str();
  }

  // False also when an earlier call left a GL error: tests see it there.
  bool readFramebuffer(GLuint fbo, UINT width, UINT height, bool topRowFirst, std::vector<uint32_t>& argb) {
    std::vector<uint32_t> rows((size_t)width * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Plain RGBA bytes: Mesa reads those back directly.
    glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    argb.resize(rows.size());
    for (UINT y = 0; y < height; ++y) {
      const auto* from = reinterpret_cast<const uint8_t*>(&rows[(size_t)(topRowFirst ? y : height - 1 - y) * width]);
      for (UINT x = 0; x < width; ++x, from += 4)
        argb[(size_t)y * width + x] = D3DCOLOR_ARGB(from[3], from[0], from[1], from[2]);
    }
    return glGetError() == GL_NO_ERROR;
  }

  static GLuint renderbuffer(GLenum format, UINT width, UINT height) {
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    glRenderbufferStorage(GL_RENDERBUFFER, format, (GLsizei)width, (GLsizei)height);
    return id;
  }

  void deleteBackBuffer() {
    if (backFbo_) glDeleteFramebuffers(1, &backFbo_);
    if (backColour_) glDeleteRenderbuffers(1, &backColour_);
    if (backDepth_) glDeleteRenderbuffers(1, &backDepth_);
    backFbo_ = backColour_ = backDepth_ = 0;
  }

  bool makeBackBuffer(UINT width, UINT height) {
    deleteBackBuffer();
    backColour_ = renderbuffer(GL_RGBA8, width, height);
    backDepth_ = renderbuffer(GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &backFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "gpu: cannot make a %ux%u back buffer\n", width, height);
      return false;
    }
    backWidth_ = width;
    backHeight_ = height;
    glViewport(0, 0, (GLsizei)width, (GLsizei)height);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClearStencil(0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
  }

  void applyRenderStates() {
    const DWORD* rs = state_.render;
    // With the depth test off GL writes no depth either, as Direct3D does.
    rs[D3DRS_ZENABLE] ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(compareFunction(rs[D3DRS_ZFUNC]));
    // Direct3D names the winding that is culled, as seen on screen; GL the
    // face. The image is drawn upside down (see the top), which turns every
    // winding over: a triangle clockwise on screen is counter-clockwise in
    // the back buffer. With clockwise front faces there, culling the back
    // culls what is clockwise on screen.
    switch (rs[D3DRS_CULLMODE]) {
      case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
      case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        break;
      default:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_FRONT);
        break;
    }
    rs[D3DRS_ALPHABLENDENABLE] ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFunc(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]));
    DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL);
    const GLboolean colour = depthPass_ ? GL_FALSE : GL_TRUE;
    glColorMask(colour, colour, colour, colour);
    glViewport(0, 0, (GLsizei)backWidth_, (GLsizei)backHeight_);
    // Multisampling stays off: the back buffer has a single sample.
    dirty_.render = false;
  }

  void applySamplers() {
    for (UINT stage = 0; stage < D3DMAX_SAMPLERS; ++stage) {
      if (!(dirty_.samplers & (1u << stage))) continue;
      const DWORD* ss = state_.sampler[stage];
      GLuint s = samplers_[stage];
      const DWORD mip = singleLevel_ & (1u << stage) ? D3DTEXF_NONE : ss[D3DSAMP_MIPFILTER];
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, (GLint)minFilter(ss[D3DSAMP_MINFILTER], mip));
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, ss[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, (GLint)wrapMode(ss[D3DSAMP_ADDRESSU]));
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, (GLint)wrapMode(ss[D3DSAMP_ADDRESSV]));
      glSamplerParameteri(s, GL_TEXTURE_WRAP_R, (GLint)wrapMode(ss[D3DSAMP_ADDRESSW]));
    }
    dirty_.samplers = 0;
  }

  void applyTextures() {
    for (UINT stage = 0; stage < D3DMAX_SAMPLERS; ++stage) {
      if (!(dirty_.textures & (1u << stage))) continue;
      TextureData* t = state_.textures[stage] ? textureData(state_.textures[stage]) : nullptr;
      // An empty stage samples (0, 0, 0, 1), untextured, as a stage with no
      // texture does on Direct3D 9. Only what changes is bound.
      const GLuint flat = t && !t->cube ? t->gl : 0, cube = t && t->cube ? t->gl : 0;
      if (flat != bound2D_[stage] || cube != boundCube_[stage]) {
        glActiveTexture(GL_TEXTURE0 + stage);
        if (flat != bound2D_[stage]) glBindTexture(GL_TEXTURE_2D, flat);
        if (cube != boundCube_[stage]) glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        bound2D_[stage] = flat;
        boundCube_[stage] = cube;
      }
      const uint32_t bit = 1u << stage, single = t && t->levels == 1 ? bit : 0;
      if ((singleLevel_ & bit) != single) {
        singleLevel_ ^= bit;
        dirty_.samplers |= bit;
      }
    }
    dirty_.textures = 0;
  }

  void applyInput(int instanceStream) {
    uint32_t enabled = 0;
    if (const VertexDeclaration* decl = state_.declaration) {
      for (const D3DVERTEXELEMENT9& e : decl->elements) {
        int location = semanticLocation(e.Usage, e.UsageIndex);
        if (location < 0) continue;
        const StreamBinding& s = state_.streams[e.Stream];
        Attribute a = attributeOf(e.Type);
        // What GL holds already is not set again: every call makes Mesa
        // look the vertex arrays over before the next draw.
        const AttributeSource source{s.buffer->data.gl, a.size, a.type, a.normalized, (GLsizei)s.stride,
                                     (uintptr_t)(s.offset + e.Offset), e.Stream == instanceStream ? 1u : 0u};
        AttributeSource& held = attributes_[location];
        if (!(held == source)) {
          if (held.buffer != source.buffer || held.size != source.size || held.type != source.type ||
              held.normalized != source.normalized || held.stride != source.stride || held.offset != source.offset) {
            glBindBuffer(GL_ARRAY_BUFFER, source.buffer);
            glVertexAttribPointer((GLuint)location, a.size, a.type, a.normalized, source.stride,
                                  reinterpret_cast<const void*>(source.offset));
          }
          if (held.divisor != source.divisor) glVertexAttribDivisor((GLuint)location, source.divisor);
          held = source;
        }
        enabled |= 1u << location;
      }
    }
    for (GLuint location = 0; location < 16; ++location) {
      bool want = enabled & (1u << location), have = enabledAttributes_ & (1u << location);
      if (want && !have) glEnableVertexAttribArray(location);
      if (!want && have) glDisableVertexAttribArray(location);
    }
    enabledAttributes_ = enabled;
    GLuint indices = state_.indices ? state_.indices->data.gl : 0;
    if (indices != boundIndices_) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
      boundIndices_ = indices;
    }
    instanceStream_ = instanceStream;
    dirty_.input = false;
  }

  static GLuint compile(GLenum stage, const std::string& glsl) {
    GLuint id = glCreateShader(stage);
    const char* text = glsl.c_str();
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);
    GLint ok = GL_FALSE;
    glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      std::fprintf(stderr, "gpu: GLSL compile failed:\n%s\n", infoLog(id, false).c_str());
      glDeleteShader(id);
      return 0;
    }
    return id;
  }

  PixelShaderInfo& infoOf(const PixelShader* ps) {
    auto it = pixelShaders_.find(ps);
    if (it != pixelShaders_.end()) return it->second;
    PixelShaderInfo& info = pixelShaders_[ps];
    const std::string& glsl = ps->data.code.glsl;
    info.foldable = foldableStages(glsl, ps->data.code.samplers);
    // The alpha test's discard, after the shader, is only in programs drawn
    // with the test on.
    const std::string body = glsl.substr(0, glsl.find("#ifdef D3D_ALPHA_TEST"));
    info.keepsEveryPixel = body.find("discard") == std::string::npos && glsl.find("gl_FragDepth") == std::string::npos;
    info.compiled[PixelVariant{}] = ps->data.gl;
    return info;
  }

  // How the bound pixel shader is to be drawn now.
  PixelVariant variantFor(const PixelShader* ps) {
    PixelVariant v;
    v.alphaTest = state_.render[D3DRS_ALPHATESTENABLE] != FALSE && ps->data.code.glsl.find("D3D_ALPHA_TEST") !=
                  std::string::npos;
    const uint32_t foldable = infoOf(ps).foldable;
    for (int unit : ps->data.code.samplers) {
      if (!(foldable & (1u << unit))) continue;
      const TextureData* t = state_.textures[unit] ? textureData(state_.textures[unit]) : nullptr;
      if (!t || !t->gl || t->cube) v.folded[unit] = 1ull << 32 | 0xFF000000u;  // untextured: (0, 0, 0, 1)
      else if (t->oneColour) v.folded[unit] = 1ull << 32 | t->colour;
    }
    const int ints = std::min(ps->data.code.intRegisters, (int)kPixelIntRegisters);
    if (ints > 0) {
      for (int r = 0; r < ints; ++r) std::copy_n(state_.pixelInt[r], 4, v.ints[(size_t)r].begin());
      std::set<IntRegisters>& sets = infoOf(ps).intSets;
      v.intsFolded = sets.count(v.ints) || sets.size() < kFoldedIntSets;
      if (v.intsFolded) sets.insert(v.ints);
      else v.ints = {};
    }
    return v;
  }

  GLuint pixelShaderFor(const PixelShader* ps, const PixelVariant& variant) {
    PixelShaderInfo& info = infoOf(ps);
    auto it = info.compiled.find(variant);
    if (it == info.compiled.end())
      it = info.compiled.emplace(variant, compile(GL_FRAGMENT_SHADER, variantSource(ps->data.code.glsl, variant))).first;
    return it->second;
  }

  static Registers registersOf(GLuint program, const std::string& name, GLint size) {
    Registers r;
    for (GLint i = 0; i < size; ++i) r.at.push_back(glGetUniformLocation(program, (name + "[" + std::to_string(i) + "]").c_str()));
    return r;
  }

  Program link(const VertexShader* vs, const PixelShader* ps, const PixelVariant& variant) {
    Program p;
    for (const std::string& in : ps ? ps->data.code.inputs : std::vector<std::string>()) {
      const auto& written = vs->data.code.outputs;
      if (std::find(written.begin(), written.end(), in) == written.end()) {
        std::fprintf(stderr, "gpu: the pixel shader reads %s, which the vertex shader does not write\n", in.c_str());
        p.failed = true;
      }
    }
    if (variant.depthOnly && !depthOnlyShader_)
      depthOnlyShader_ = compile(GL_FRAGMENT_SHADER, "#version 330\nvoid main()\n{\n}\n");
    const GLuint pixels = p.failed ? 0 : variant.depthOnly ? depthOnlyShader_ : pixelShaderFor(ps, variant);
    if (p.failed || !pixels) {
      p.failed = true;
      return p;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs->data.gl);
    glAttachShader(p.id, pixels);
    glLinkProgram(p.id);
    GLint ok = GL_FALSE;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      std::fprintf(stderr, "gpu: shaders do not link:\n%s\n", infoLog(p.id, true).c_str());
      glDeleteProgram(p.id);
      p.id = 0;
      p.failed = true;
      return p;
    }
    glUseProgram(p.id);
    p.halfPixel = glGetUniformLocation(p.id, "d3d_halfpixel");
    p.alphaTest = glGetUniformLocation(p.id, "d3d_alphatest");
    // The linker may drop unread registers at the end of an array; upload
    // only what it kept.
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[64];
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(p.id, (GLuint)i, sizeof name, nullptr, &size, &type, name);
      std::string n = name;
      for (auto [prefix, registers] : {std::pair{"vs_c", &p.vsC}, {"ps_c", &p.psC}, {"ps_i", &p.psI}})
        if (n.rfind(prefix, 0) == 0) *registers = registersOf(p.id, prefix, size);
    }
    for (int unit : ps ? ps->data.code.samplers : std::vector<int>()) {
      GLint at = glGetUniformLocation(p.id, ("ps_s" + std::to_string(unit)).c_str());
      if (at >= 0) glUniform1i(at, unit);
    }
    return p;
  }

  // Brings the program's copy of a register file up to the device's: the
  // registers that changed since it last drew, as one run.
  template <class T, UINT N, class Upload>
  static void catchUp(Registers& r, const RegisterChanges<N>& changes, const T (*file)[4], Upload upload) {
    UINT first = 0, last = 0;
    if (changes.since(r.seen, (UINT)r.at.size(), first, last) && r.at[first] >= 0)
      upload(r.at[first], (GLsizei)(last - first + 1), file[first]);
    r.seen = changes.count;
  }

  // The program drawn for the key, linked on first use. Linking leaves GL's
  // current program to be set again.
  Program& programFor(const ProgramKey& key) {
    auto it = programs_.find(key);
    if (it == programs_.end()) {
      it = programs_.emplace(key, link(static_cast<const VertexShader*>(key.vs), static_cast<const PixelShader*>(key.ps),
                                       key.variant)).first;
      if (current_) glUseProgram(current_->failed ? 0 : current_->id);
    }
    return it->second;
  }

  bool applyProgram(bool texturesChanged) {
    const bool alphaTestOn = state_.render[D3DRS_ALPHATESTENABLE] != FALSE;
    if (dirty_.shaders || !current_ || texturesChanged || alphaTestOn != alphaTestOn_ ||
        dirty_.pixelInt.count != intsPicked_) {
      alphaTestOn_ = alphaTestOn;
      intsPicked_ = dirty_.pixelInt.count;
      ProgramKey key{state_.vertexShader, nullptr, {}};
      if (depthPass_) {
        key.variant.depthOnly = true;
      } else {
        key.ps = state_.pixelShader;
        key.variant = variantFor(state_.pixelShader);
      }
      if (!current_ || key != currentKey_) {
        current_ = &programFor(key);
        currentKey_ = key;
        if (!current_->failed) glUseProgram(current_->id);
      }
      dirty_.shaders = false;
    }
    Program& p = *current_;
    if (p.failed) return false;
    catchUp(p.vsC, dirty_.vertexFloat, state_.vertexFloat, glUniform4fv);
    catchUp(p.psC, dirty_.pixelFloat, state_.pixelFloat, glUniform4fv);
    catchUp(p.psI, dirty_.pixelInt, state_.pixelInt, glUniform4iv);
    float half[2] = {1.0f / (float)backWidth_, 1.0f / (float)backHeight_};
    if (p.halfPixel >= 0 && (half[0] != p.halfPixelSet[0] || half[1] != p.halfPixelSet[1])) {
      glUniform2fv(p.halfPixel, 1, half);
      std::copy_n(half, 2, p.halfPixelSet);
    }
    const DWORD* rs = state_.render;
    float alpha[4] = {rs[D3DRS_ALPHATESTENABLE] ? 1.0f : 0.0f, (float)(rs[D3DRS_ALPHAREF] & 0xFF),
                      (float)rs[D3DRS_ALPHAFUNC], 0.0f};
    if (p.alphaTest >= 0 && !std::equal(alpha, alpha + 4, p.alphaTestSet)) {
      glUniform4fv(p.alphaTest, 1, alpha);
      std::copy_n(alpha, 4, p.alphaTestSet);
    }
    return true;
  }

  std::unique_ptr<GlContext> context_;
  UINT windowWidth_, windowHeight_;
  GLuint windowFbo_ = 0, windowColour_ = 0;
  GLuint backFbo_ = 0, backColour_ = 0, backDepth_ = 0;
  UINT backWidth_ = 0, backHeight_ = 0;
  GLuint vao_ = 0;
  GLuint samplers_[D3DMAX_SAMPLERS] = {};
  GLuint boundIndices_ = 0;
  uint32_t enabledAttributes_ = 0;
  AttributeSource attributes_[16];  // as each attribute location was last set
  GLuint bound2D_[D3DMAX_SAMPLERS] = {}, boundCube_[D3DMAX_SAMPLERS] = {};
  int instanceStream_ = -1;
  bool s3tc_ = false;
  bool software_ = false;  // Mesa's llvmpipe or softpipe: every texel read costs
  // Per stage, whether its texture has a single level: its minification then
  // needs no mipmap filter (the same texels), which a software renderer
  // samples faster.
  uint32_t singleLevel_ = 0;
  std::map<ProgramKey, Program> programs_;
  std::map<const void*, PixelShaderInfo> pixelShaders_;
  Program* current_ = nullptr;
  ProgramKey currentKey_;
  bool alphaTestOn_ = false;  // as the program in use was chosen
  uint64_t intsPicked_ = 0;    // the integer registers' change it was chosen at
  bool depthFirst_ = false;     // runs of opaque draws may be held back and drawn depth first
  bool depthPass_ = false;      // drawing the held draws' depth alone
  bool flushing_ = false;
  std::vector<HeldDraw> held_, replaying_;
  std::vector<unsigned char> heldStates_, replayingStates_;
  DeviceState bindings_;  // a held draw's state up to the registers, put back
  std::vector<Coverage> coverage_;  // by place among a frame's held draws
  size_t heldThisFrame_ = 0;
  size_t countFrom_ = 0;  // the first place this frame counts
  GLuint depthOnlyShader_ = 0;
};

}  // namespace

IDirect3DDevice9* createGlDevice(IDirect3D9* owner, HWND window, UINT windowWidth, UINT windowHeight,
                                 D3DPRESENT_PARAMETERS& params, HRESULT& result) {
  if (liveDevices > 0) {
    std::fprintf(stderr, "gpu: only one GL device can exist at a time\n");
    result = D3DERR_NOTAVAILABLE;
    return nullptr;
  }
  std::string error;
  std::unique_ptr<GlContext> context =
      window ? GlContext::onWindow(win::sdlWindowOf(window), error) : GlContext::surfaceless(error);
  if (!context) {
    std::fprintf(stderr, "gpu: no OpenGL 3.3 core context: %s\n", error.c_str());
    result = D3DERR_NOTAVAILABLE;
    return nullptr;
  }
  auto* device = new GlDevice(owner, std::move(context), windowWidth, windowHeight, params);
  result = device->init(params);
  if (FAILED(result)) {
    device->Release();
    return nullptr;
  }
  return device;
}

}  // namespace Thornwick::gpu
