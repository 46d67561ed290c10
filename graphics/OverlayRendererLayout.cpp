// The text layout of the overlay. A request's lines are laid out one after
// another from (left, top); a line moves down only through a line feed in its
// text, a wrap, or a line skipped or dropped. Words are split at every ' ', so
// two spaces advance two space widths; a tab advances two space widths too,
// not to a stop. Width checks use the glyphs' widths, placement their
// advances, the outline amount and kerning. Character codes are read as
// 0 to 255, so codes above 127 find their own (usually empty) glyphs. A font
// without a page size lays out nothing.
#include "graphics/OverlayRenderer.h"

namespace Thornwick {

float textWidth(std::string_view text, const Font& font) {
  float width = 0;
  for (char c : text) width += font.glyphs[(uint8_t)c].width;
  return width;
}

size_t layoutText(const TextRequest& r, const Font& font, float width, float height, GlyphInstance* out,
                  size_t capacity) {
  if (!font.hasPage()) return 0;
  size_t count = 0;
  float y = r.top;
  const float extra = r.outline ? font.outline : 0.0f;
  const float space = (float)font.glyphs[' '].xadvance;
  const float lineHeight = font.lineHeight;
  const float pageW = font.scaleW, pageH = font.scaleH;

  auto place = [&](const Glyph& g, float x) {
    if (count < capacity) {
      const float cx = x + g.xoffset + 0.5f * g.width + 0.5f;
      const float cy = y + g.yoffset + 0.5f * g.height + 0.5f;
      out[count] = GlyphInstance{2 * cx / width - 1, 1 - 2 * cy / height,   2 * g.width / width,
                                 2 * g.height / height, g.x / pageW,         g.y / pageH,
                                 g.width / pageW,       g.height / pageH};
    }
    ++count;
  };

  for (size_t k = 0; k < r.lines.size(); ++k) {
    const std::string& line = r.lines[k];
    const bool last = k + 1 == r.lines.size();
    if (!last && r.shift >= line.size()) {
      y += lineHeight;
      continue;
    }
    const std::string_view text = last ? std::string_view(line) : std::string_view(line).substr(r.shift);
    float x = r.left;
    size_t start = 0;
    while (true) {
      const size_t end = std::min(text.find(' ', start), text.size());
      const std::string_view word = text.substr(start, end - start);
      if ((x - r.left) + textWidth(word, font) > r.right - r.left) {
        y += lineHeight;
        if (!r.wrap) break;  // the rest of the line, this word included, is dropped
        x = r.left + 2 * space;
      }
      for (size_t i = 0; i < word.size(); ++i) {
        const uint8_t c = (uint8_t)word[i];
        if (c == '\t') {
          x += 2 * space;
        } else if (c == '\n') {
          x = r.left;
          y += lineHeight;
        } else {
          const Glyph& g = font.glyphs[c];
          place(g, x);
          const uint8_t next = i + 1 < word.size() ? (uint8_t)word[i + 1] : 0;
          x += (float)g.xadvance + extra + font.kern(c, next);
        }
      }
      x += space + extra;
      if (end >= text.size()) break;
      start = end + 1;
    }
  }
  return count;
}

}  // namespace Thornwick
