#pragma once
// OverlayRenderer: everything drawn flat over the 3D scene. Producers (the
// developer console, the menus, the HUD) file requests between two 2D passes;
// the pass draws screen quads, then sprites, then text, and empties the
// queues, so text lies over sprites and sprites over screen quads. Nothing is
// kept from one frame to the next.
//
// What it keeps true:
// - A text request is filed under its own font and colour: the page texture
//   and the colour of a draw come from the queue, the metrics from the
//   request. Queues of one font are drawn in ascending colour order, the
//   requests of one colour in the order filed.
// - All glyphs of one request are one instanced draw: the unit 2D quad of the
//   shape meshes repeated per glyph, the placements and page rectangles in one
//   dynamic buffer of kMaxGlyphs instances, locked with D3DLOCK_DISCARD. A
//   request of more glyphs is drawn whole, in one such draw per kMaxGlyphs.
// - A font without a page size (its ".fnt" is missing or names none) draws
//   none of its text.
// - Overload degrades and says so once: requests past kMaxRequests in one
//   list between two passes (a frame that skips its pass, while the device
//   is lost, still gets requests) are dropped, and a request naming a font or
//   colour outside the tables is refused; each kind of fault writes one line,
//   the first time.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/DX9ResourceCache.h"
#include "graphics/Font.h"
#include "objects/DataEnums.h"

namespace Thornwick {

class DX9Device;
class DX9VertexShader;
class DX9PixelShader;
class ShapeMeshes;
struct ShapeMesh;

// The font table; the index is the console variable "con_font".
constexpr int kFontCount = 5;
constexpr const char* kFontNames[kFontCount] = {"terminal8", "terminal12", "arialblack12", "lucida12",
                                                "comicsans24"};

constexpr int kColorCount = 11;
// RGBA of each Color, in the enumeration's order.
constexpr float ColorTable[kColorCount][4] = {
    {1, 0, 0, 1},       {0, 1, 0, 1},       {0, 0, 1, 1},          {0, 1, 1, 1},
    {1, 1, 0, 1},       {1, 0, 1, 1},       {0, 0, 0, 1},          {1, 1, 1, 1},
    {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.75f, 0.75f, 1}, {0.25f, 0.25f, 0.25f, 1}};

// One block of text. Positions are pixels from the back buffer's top-left.
struct TextRequest {
  int32_t id = 0;  // not read by the renderer (the console fills 0)
  Color colour = Color::White;
  int32_t font = 0;
  std::vector<std::string> lines;
  float left = 0, top = 0;
  float right = 0;         // decides wrapping
  float spacing = 15.0f;   // not read by the renderer
  uint32_t shift = 0;      // characters cut from the start of every line but the last
  bool outline = false;    // adds the font's outline to every advance and draws it
  bool wrap = false;       // a word passing `right` starts a new line; otherwise the line's rest is dropped
};

// An untextured, black, translucent rectangle, in pixels.
struct ScreenQuad {
  float centreX = 0, centreY = 0, width = 0, height = 0;
  float alpha = 1;
};

// A textured rectangle, in screen units (0 to 1 from the top-left corner).
// The renderer reads neither the name nor the last three fields.
struct OverlaySprite {
  std::string name;
  float x = 0, y = 0;  // centre
  float width = 0, height = 0;
  float alpha = 1;
  DX9Texture* texture = nullptr;  // the cache's, not counted
  DX9Texture* normalTexture = nullptr;
  DX9Texture* highlightTexture = nullptr;
  int32_t extra = 0;
};

// One glyph on the instance stream: TEXCOORD1 its centre and size in clip
// space, TEXCOORD2 its rectangle in the page in texture units.
struct GlyphInstance {
  float x, y, width, height;
  float u, v, uWidth, vHeight;
};
static_assert(sizeof(GlyphInstance) == 32);

// The sum of the glyphs' widths (not their advances) over the text.
float textWidth(std::string_view text, const Font& font);

// Lays a request out in `font` on a back buffer of width x height pixels.
// Writes at most `capacity` instances to `out` (which may be written only)
// and answers how many the text needs: none in a font without a page size.
size_t layoutText(const TextRequest& request, const Font& font, float width, float height, GlyphInstance* out,
                  size_t capacity);

class OverlayRenderer {
 public:
  static constexpr uint32_t kMaxGlyphs = 8192;
  static constexpr uint32_t kInstanceBufferBytes = kMaxGlyphs * sizeof(GlyphInstance);
  static constexpr size_t kMaxRequests = 4096;  // per list: all text, screen quads, sprites

  // Made with the device: loads the text shaders, makes the instance buffer
  // and reads every font of the table from `fontFolder` + name + ".fnt",
  // with its page `fontFolder` + name + ".dds".
  explicit OverlayRenderer(DX9Device& dx, const std::string& fontFolder = "./assets/font/");
  OverlayRenderer(const OverlayRenderer&) = delete;
  OverlayRenderer& operator=(const OverlayRenderer&) = delete;

  // Filing, at any time between two passes. False when refused.
  bool addText(TextRequest request);
  bool addScreenQuad(const ScreenQuad& quad);
  bool addSprite(const OverlaySprite& sprite);

  // The 2D pass, in this order, inside the frame's BeginScene/EndScene.
  void set2DStates();
  void drawScreenQuads();
  void drawSprites();
  void setTextShaders();
  void drawText();
  void drawGlyphInstances(uint32_t count);
  void clearRequests();

  float textWidth(std::string_view text, int font) const;

  std::array<std::map<Color, std::vector<TextRequest>>, kFontCount> textQueues;
  std::array<Font, kFontCount> fonts;
  std::array<TextureRef, kFontCount> fontTextures;
  std::vector<ScreenQuad> screenQuads;
  std::vector<OverlaySprite> sprites;
  float textConstants[4] = {0, 0, 0, 0};  // pixel register 1 of the text: x is the outline switch
  const ShapeMesh* quadMesh = nullptr;
  DX9Device& dx;
  IDirect3DDevice9* device;
  DX9ResourceCache& resourceCache;
  ShapeMeshes& shapeMeshes;
  DX9PixelShader* textPixelShader = nullptr;
  DX9VertexShader* textVertexShader = nullptr;
  VertexBufferRef instanceBuffer;

  // Where the once-only overload lines go; the debugger output by default.
  std::function<void(std::string_view)> report;

 private:
  enum Fault { RequestLimit, BadRequest, FaultCount };
  void sayOnce(Fault fault, const std::string& text);
  // Whether a list holding `filed` requests takes one more.
  bool roomAfter(size_t filed);
  void backBufferSize(float& width, float& height);
  void bindQuad();
  // The glyphs of `r` past the first kMaxGlyphs, `wanted` in all.
  void drawRest(const TextRequest& r, const Font& font, float width, float height, size_t wanted);

  DX9VertexShader* screenQuadVertexShader = nullptr;
  DX9PixelShader* screenQuadPixelShader = nullptr;
  DX9VertexShader* spriteVertexShader = nullptr;
  DX9PixelShader* spritePixelShader = nullptr;
  bool said[FaultCount] = {};
  size_t filedText = 0;
};

}  // namespace Thornwick
