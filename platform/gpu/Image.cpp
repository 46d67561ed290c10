// PNG files are decoded by libpng, JPEG files by libjpeg(-turbo): both hold
// up to damaged and hostile files, where stb_image's decoders did not (its
// JPEG decoder wrote past a table, its PNG decoder copied from a null
// pointer).
#include "platform/gpu/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/os/Files.h"

#include <jpeglib.h>
#include <png.h>

namespace Thornwick::gpu {

namespace {

// Largest width or height any of the three decoders accepts; each refuses a larger file before
// sizing buffers from its header.
constexpr UINT kMaxSize = 16384;

// Header fields, as byte offsets after the four-byte "DDS " magic.
constexpr size_t kHeaderSize = 124;
constexpr size_t kFlags = 4, kHeight = 8, kWidth = 12, kMipCount = 24;
// These offsets are relative to h, which readDds sets four bytes into the file, just past the
// magic.
constexpr size_t kPfFlags = 76, kFourCC = 80, kBitCount = 84, kRMask = 88, kGMask = 92, kBMask = 96,
                 kAMask = 100, kCaps2 = 108;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Little-endian read. The top byte is widened to uint32_t before the 24-bit shift, so a byte of
// 0x80 or more does not shift into an int's sign bit.
uint32_t read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }

// FourCC files are tried first. The code compares the raw code directly against D3DFMT_DXT1, DXT3
// and DXT5 and stores it as the format, so those values are the codes themselves. Uncompressed
// layouts must match exactly one of the bit counts and masks below.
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
    // Every non-zero byte outside printable ASCII becomes '?', so the error message stays readable
    // text whatever the file holds.
    char name[5] = {(char)(cc & 0xFF), (char)((cc >> 8) & 0xFF), (char)((cc >> 16) & 0xFF), (char)(cc >> 24), 0};
    for (char& c : name)
      if (c && (c < 32 || c > 126)) c = '?';
    error = std::string("unsupported DDS compression '") + name + "'";
    return false;
  }
  // Only exact masks are accepted. Alpha counts only when both the alpha-pixels flag and an alpha
  // mask of 0xFF000000 are present. RGB plus alpha-pixels with mask 0xFF000000 gives A8R8G8B8; the
  // same flags with mask 0 give X8R8G8B8, so the fourth byte is ignored.
  if ((flags & kPfRgb) && bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
    format = (flags & kPfAlphaPixels) && a == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    return true;
  }
  if ((flags & kPfRgb) && bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) {
    format = D3DFMT_R5G6B5;
    return true;
  }
  // Luminance and alpha-only files are taken at 8 bits whatever their masks say.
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

// Sizes of 0 become 1 because readDds shifts sizes down per level, and the short side of a
// non-square image reaches 0 first. DXT sizes round up to whole 4x4 blocks: DXT1 at 5x3 is 2x1
// blocks times 8, which is 16 bytes.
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

// Counts halvings of the larger side down to 1, for example 256x64 gives 256, 128, ..., 2, 1,
// which is 9 levels; 1x1 gives 1.
UINT fullChainLength(UINT width, UINT height) {
  UINT n = 1;
  for (UINT s = width > height ? width : height; s > 1; s >>= 1) ++n;
  return n;
}

bool readDds(const uint8_t* bytes, size_t size, Image& out, std::string& error) {
  // The whole header must be present, and its size field must equal 124, before any other field is
  // read.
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
  // A cube needs all six face bits and square faces. A cube with missing faces is refused rather
  // than loaded part-way.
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
  // The mip count is trusted only when its flag is set, and 0 counts as 1. Capping it at the full
  // chain keeps the level shifts below 15, since sizes are at most 16384.
  uint32_t mips = (read32(h + kFlags) & kFlagMipCount) ? read32(h + kMipCount) : 1;
  if (mips == 0) mips = 1;
  if (mips > fullChainLength(img.width, img.height)) {
    error = "DDS claims " + std::to_string(mips) + " mip levels, more than its size allows";
    return false;
  }
  img.levels = mips;
  size_t at = 4 + kHeaderSize;
  // Data is stored face-major, matching Image::level's face * levels + level. The check is written
  // as size - at so it cannot overflow, and at never passes size because it only advances after a
  // successful check. Bytes after the last level are ignored.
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

namespace {

// libjpeg reports an error by calling error_exit, which must not return:
// it jumps back to decodeJpeg with the library's text. A warning (damaged
// data the library would patch over with grey) refuses the file as well,
// and so does a progressive file of more scans than any encoder writes,
// each of which costs a pass over the whole picture.
constexpr int kMaxJpegScans = 100;
// The library's own working memory (a progressive file holds every
// coefficient of the picture); past it the file is refused.
constexpr long kMaxJpegMemory = 512L << 20;

// library must stay the first member: the handlers get back to the whole struct by casting the err
// pointer libjpeg holds.
struct JpegErrors {
  jpeg_error_mgr library;
  jpeg_progress_mgr progress;
  std::jmp_buf escape;
  char text[JMSG_LENGTH_MAX] = {};
};

// The library's message is formatted into text first, because the setjmp branch in decodeJpeg
// reports from it after the jump.
[[noreturn]] void jpegFailed(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->text);
  std::longjmp(errors->escape, 1);
}

void jpegMessage(j_common_ptr info, int level) {
  if (level < 0) jpegFailed(info);  // warnings only; trace messages are dropped
}

// libjpeg calls this while it decodes. Past the scan limit it writes its own text and jumps
// straight back to decodeJpeg, without asking the library to format a message.
void jpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->text, sizeof errors->text, "more than %d scans", kMaxJpegScans);
    std::longjmp(errors->escape, 1);
  }
}

// Rows of B, G, R, A (A 0xFF) into `bgra`. Nothing here has a destructor
// that the jump could skip: the vector is the caller's and grows between
// rows only.
bool decodeJpeg(const uint8_t* bytes, size_t size, UINT& width, UINT& height, std::vector<uint8_t>& bgra,
                std::string& error) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  // The error manager is installed before jpeg_create_decompress. After that, every failure the
  // library reports, and the scan limit, lands in the setjmp branch, which destroys the
  // decompressor.
  info.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = jpegFailed;
  errors.library.emit_message = jpegMessage;
  errors.progress.progress_monitor = jpegProgress;
  if (setjmp(errors.escape)) {
    jpeg_destroy_decompress(&info);
    error = std::string("damaged JPEG (") + errors.text + ")";
    return false;
  }
  jpeg_create_decompress(&info);
  // The memory cap can only be set after creation, which is when info.mem exists.
  info.mem->max_memory_to_use = kMaxJpegMemory;
  info.progress = &errors.progress;
  jpeg_mem_src(&info, bytes, (unsigned long)size);
  jpeg_read_header(&info, TRUE);
  // The size is refused before jpeg_start_decompress allocates anything for the picture.
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSize || info.image_height > kMaxSize) {
    error = "JPEG size " + std::to_string(info.image_width) + "x" + std::to_string(info.image_height) +
            " is out of range";
    jpeg_destroy_decompress(&info);
    return false;
  }
  // JCS_EXT_BGRA is a libjpeg-turbo extension. It writes B, G, R and an alpha byte of 0xFF, which
  // is X8R8G8B8's order in memory.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  width = info.output_width;
  height = info.output_height;
  const size_t row = (size_t)width * 4;
  // The buffer grows before each row, so out points into its current storage. A jump in the middle
  // leaves partial rows in bgra, which decodeImage drops when it fails.
  while (info.output_scanline < info.output_height) {
    bgra.resize(bgra.size() + row);
    JSAMPROW out = bgra.data() + bgra.size() - row;
    jpeg_read_scanlines(&info, &out, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Rows of B, G, R, A, whatever the file's colour type and depth.
bool decodePng(const uint8_t* bytes, size_t size, UINT& width, UINT& height, std::vector<uint8_t>& bgra,
               std::string& error) {
  // libpng's simplified API needs version set and the struct zeroed. It fills png.message on
  // failure, and png_image_free releases its state after each refusal.
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, size)) {
    error = std::string("damaged PNG (") + png.message + ")";
    png_image_free(&png);
    return false;
  }
  if (png.width == 0 || png.height == 0 || png.width > kMaxSize || png.height > kMaxSize) {
    error = "PNG size " + std::to_string(png.width) + "x" + std::to_string(png.height) + " is out of range";
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_BGRA;
  bgra.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 asks libpng for packed rows, width times four bytes, top row first, which is
  // what PNG_IMAGE_SIZE sized the buffer for.
  if (!png_image_finish_read(&png, nullptr, bgra.data(), 0, nullptr)) {
    error = std::string("damaged PNG (") + png.message + ")";
    png_image_free(&png);
    return false;
  }
  width = png.width;
  height = png.height;
  return true;
}

}  // namespace

// DDS is recognised by its magic and parsed in place. PNG by the first four signature bytes in a
// file of at least 8 bytes. JPEG by its start marker followed by another marker byte.
bool decodeImage(const uint8_t* bytes, size_t size, Image& out, std::string& error) {
  if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) return readDds(bytes, size, out, error);
  bool png = size >= 8 && std::memcmp(bytes, "\x89PNG", 4) == 0;
  bool jpg = size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  if (!png && !jpg) {
    error = "not a PNG, JPG or DDS file";
    return false;
  }
  Image img;
  // Decoded files always have one level and one face, so their single data entry is level(0, 0).
  img.levels = 1;
  std::vector<uint8_t> bgra;
  if (jpg) {
    if (!decodeJpeg(bytes, size, img.width, img.height, bgra, error)) return false;
    img.fileFormat = D3DXIFF_JPG;
    // JPEG pixels always carry alpha 0xFF, so they are typed X8R8G8B8. PNG is always A8R8G8B8,
    // even when every pixel is opaque.
    img.format = D3DFMT_X8R8G8B8;
  } else {
    if (!decodePng(bytes, size, img.width, img.height, bgra, error)) return false;
    img.fileFormat = D3DXIFF_PNG;
    img.format = D3DFMT_A8R8G8B8;
  }
  img.data.push_back(std::move(bgra));
  out = std::move(img);
  return true;
}

bool loadImageFile(const std::string& path, Image& out, std::string& error) {
  std::vector<uint8_t> bytes;
  // readWholeFile gives an empty string on success and a reason otherwise. Both kinds of failure
  // are prefixed with the path.
  if (std::string why = os::readWholeFile(path, bytes, os::limits::kImage); !why.empty()) {
    error = path + ": " + why;
    return false;
  }
  if (!decodeImage(bytes.data(), bytes.size(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace Thornwick::gpu
