#include "platform/gpu/Image.h"

#include <cstring>

#include "platform/os/Files.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace Thornwick::gpu {

namespace {

constexpr UINT kMaxSize = 16384;

// Header fields, as byte offsets after the four-byte "DDS " magic.
constexpr size_t kHeaderSize = 124;
constexpr size_t kFlags = 4, kHeight = 8, kWidth = 12, kMipCount = 24;
constexpr size_t kPfFlags = 76, kFourCC = 80, kBitCount = 84, kRMask = 88, kGMask = 92, kBMask = 96,
                 kAMask = 100, kCaps2 = 108;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

uint32_t read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

bool pickFormat(const uint8_t* h, D3DFORMAT& format, std::string& error) {
  uint32_t flags = read32(h + kPfFlags);
  uint32_t bits = read32(h + kBitCount);
  uint32_t r = read32(h + kRMask), g = read32(h + kGMask), b = read32(h + kBMask), a = read32(h + kAMask);
  if (flags & kPfFourCC) {
    uint32_t cc = read32(h + kFourCC);
    if (cc == D3DFMT_DXT1 || cc == D3DFMT_DXT3 || cc == D3DFMT_DXT5) {
      format = (D3DFORMAT)cc;
      return true;
    }
    char name[5] = {(char)(cc & 0xFF), (char)((cc >> 8) & 0xFF), (char)((cc >> 16) & 0xFF), (char)(cc >> 24), 0};
    for (char& c : name)
      if (c && (c < 32 || c > 126)) c = '?';
    error = std::string("unsupported DDS compression '") + name + "'";
    return false;
  }
  if ((flags & kPfRgb) && bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
    format = (flags & kPfAlphaPixels) && a == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    return true;
  }
  if ((flags & kPfRgb) && bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) {
    format = D3DFMT_R5G6B5;
    return true;
  }
  if ((flags & kPfLuminance) && bits == 8) {
    format = D3DFMT_L8;
    return true;
  }
  if ((flags & kPfAlpha) && bits == 8) {
    format = D3DFMT_A8;
    return true;
  }
  error = "unsupported DDS pixel format (" + std::to_string(bits) + " bits)";
  return false;
}

}  // namespace

bool isCompressed(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

size_t levelBytes(D3DFORMAT format, UINT width, UINT height) {
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  switch (format) {
    case D3DFMT_DXT1: return (size_t)((width + 3) / 4) * ((height + 3) / 4) * 8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5: return (size_t)((width + 3) / 4) * ((height + 3) / 4) * 16;
    case D3DFMT_R5G6B5: return (size_t)width * height * 2;
    case D3DFMT_A8:
    case D3DFMT_L8: return (size_t)width * height;
    default: return (size_t)width * height * 4;
  }
}

UINT fullChainLength(UINT width, UINT height) {
  UINT n = 1;
  for (UINT s = width > height ? width : height; s > 1; s >>= 1) ++n;
  return n;
}

bool readDds(const uint8_t* bytes, size_t size, Image& out, std::string& error) {
  if (size < 4 + kHeaderSize || std::memcmp(bytes, "DDS ", 4) != 0 || read32(bytes + 4) != kHeaderSize) {
    error = "not a DDS file";
    return false;
  }
  const uint8_t* h = bytes + 4;
  Image img;
  img.fileFormat = D3DXIFF_DDS;
  img.width = read32(h + kWidth);
  img.height = read32(h + kHeight);
  if (img.width == 0 || img.height == 0 || img.width > kMaxSize || img.height > kMaxSize) {
    error = "DDS size " + std::to_string(img.width) + "x" + std::to_string(img.height) + " is out of range";
    return false;
  }
  if (!pickFormat(h, img.format, error)) return false;
  uint32_t caps2 = read32(h + kCaps2);
  if (caps2 & kCaps2Volume) {
    error = "volume DDS files are not supported";
    return false;
  }
  if (caps2 & kCaps2Cube) {
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
      error = "a DDS cube map needs all six faces";
      return false;
    }
    if (img.width != img.height) {
      error = "DDS cube faces must be square";
      return false;
    }
    img.cube = true;
  }
  uint32_t mips = (read32(h + kFlags) & kFlagMipCount) ? read32(h + kMipCount) : 1;
  if (mips == 0) mips = 1;
  if (mips > fullChainLength(img.width, img.height)) {
    error = "DDS claims " + std::to_string(mips) + " mip levels, more than its size allows";
    return false;
  }
  img.levels = mips;
  size_t at = 4 + kHeaderSize;
  for (UINT face = 0; face < img.faces(); ++face) {
    for (UINT level = 0; level < mips; ++level) {
      size_t n = levelBytes(img.format, img.width >> level, img.height >> level);
      if (size - at < n) {
        error = "DDS file is cut short";
        return false;
      }
      img.data.emplace_back(bytes + at, bytes + at + n);
      at += n;
    }
  }
  out = std::move(img);
  return true;
}

bool loadImageFile(const std::string& path, Image& out, std::string& error) {
  std::vector<uint8_t> bytes;
  if (std::string why = os::readWholeFile(path, bytes, os::limits::kImage); !why.empty()) {
    error = path + ": " + why;
    return false;
  }
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0) {
    if (!readDds(bytes.data(), bytes.size(), out, error)) {
      error = path + ": " + error;
      return false;
    }
    return true;
  }
  bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0;
  bool jpg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  if (!png && !jpg) {
    error = path + ": not a PNG, JPG or DDS file";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &channels, 4);
  if (!pixels) {
    error = path + ": " + stbi_failure_reason();
    return false;
  }
  if (w <= 0 || h <= 0 || (UINT)w > kMaxSize || (UINT)h > kMaxSize) {
    stbi_image_free(pixels);
    error = path + ": image size out of range";
    return false;
  }
  Image img;
  img.fileFormat = png ? D3DXIFF_PNG : D3DXIFF_JPG;
  img.format = png ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  img.width = (UINT)w;
  img.height = (UINT)h;
  img.levels = 1;
  std::vector<uint8_t> bgra((size_t)w * h * 4);
  for (size_t i = 0; i < bgra.size(); i += 4) {  // RGBA -> Direct3D's B, G, R, A
    bgra[i] = pixels[i + 2];
    bgra[i + 1] = pixels[i + 1];
    bgra[i + 2] = pixels[i];
    bgra[i + 3] = pixels[i + 3];
  }
  stbi_image_free(pixels);
  img.data.push_back(std::move(bgra));
  out = std::move(img);
  return true;
}

}  // namespace Thornwick::gpu
