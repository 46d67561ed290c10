// Bitmap font descriptors (.fnt): any text is read as a font, which must
// keep its tables whole, and two lines of every character code are then laid
// out in it, wrapped and not, as the overlay would draw them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "graphics/Font.h"
#include "graphics/OverlayRenderer.h"

using namespace Thornwick;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::beginProcess("font");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Font font;
  font.loadText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.fnt");
  if (font.kerning.size() != size_t(Font::kCodes) * Font::kCodes) fuzzing::broken("the kerning table lost its size");
  if ((font.faults == 0) != font.error.empty()) fuzzing::broken("faults counted but none kept, or the other way");

  std::string every;
  for (int code = 1; code < Font::kCodes; ++code) every += char(code);
  TextRequest request;
  request.lines = {every, "the quick brown fox " + every.substr(0, 40)};
  request.left = 10;
  request.top = 20;
  request.right = 300;
  request.shift = 3;
  std::vector<GlyphInstance> glyphs(1024);
  for (bool wrap : {false, true}) {
    request.wrap = wrap;
    request.outline = wrap;
    size_t needed = layoutText(request, font, 640, 480, glyphs.data(), glyphs.size());
    if (needed > glyphs.size()) {
      glyphs.resize(needed);
      layoutText(request, font, 640, 480, glyphs.data(), glyphs.size());
    }
  }
  (void)textWidth(every, font);
  return 0;
}
