// The overlay pass on the recording null device: what it loads, which calls
// each step makes and in which order, that empty lists draw nothing, that a
// pass empties the queues, that a text longer than the buffer is drawn whole
// in rounds, that a font without a page draws nothing, and the limits that
// degrade and say so once.
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "graphics/GraphicsTest.h"
#include "graphics/OverlayTest.h"
#include "graphics/ShapeMeshes.h"

using namespace graphicstest;

namespace {

// Runs the renderer on the null device, whose recorded calls the tests read back as text lines
// such as "SetRenderState 7 0"; SetUp gives it a font folder holding only terminal12.fnt, read as
// font 1, with a 2 x 2 white page.
class OverlayRendererTest : public NullDeviceTest {
 protected:
  void SetUp() override {
    NullDeviceTest::SetUp();
    fonts = std::filesystem::temp_directory_path() / ("ostrel_overlay_" + std::to_string(getpid()));
    std::filesystem::create_directories(fonts);
    std::filesystem::copy_file("tests/graphics/fixtures/small.fnt", fonts / "terminal12.fnt");
    writeDds((fonts / "terminal12.dds").string(), 2, 2, {~0u, ~0u, ~0u, ~0u});
    overlay = std::make_unique<OverlayRenderer>(*dx, fonts.string() + "/");
    overlay->report = [this](std::string_view text) { said.emplace_back(text); };
    // Loading records device calls of its own; clearing them leaves each test only the calls it
    // makes.
    gpu::clearRecordedCalls(dx->device);
  }
  void TearDown() override {
    overlay.reset();
    std::filesystem::remove_all(fonts);
  }

  // The right edge at 10000 keeps these short lines from wrapping or being cut; font 1 is the only
  // font loaded whole here.
  TextRequest text(Color colour, std::string line, int font = 1) {
    TextRequest r;
    r.colour = colour;
    r.font = font;
    r.lines = {std::move(line)};
    r.left = 0;
    r.top = 0;
    r.right = 10000;
    return r;
  }

  std::vector<std::string> callsStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : deviceCalls())
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
  }

  std::filesystem::path fonts;
  std::unique_ptr<OverlayRenderer> overlay;
  std::vector<std::string> said;
};

}  // namespace

TEST_F(OverlayRendererTest, ItLoadsEveryFontOfTheTableWithItsPage) {
  EXPECT_EQ(overlay->fonts[1].lineHeight, 12.0f);
  EXPECT_EQ(overlay->fonts[1].glyphs['A'].xadvance, 7);
  // The others are missing here: empty, and nothing was said about them.
  for (int f : {0, 2, 3, 4}) EXPECT_EQ(overlay->fonts[f].scaleW, 0.0f) << f;
  // Every slot gets a texture reference even when its file is missing; only the loaded font's
  // reference holds a device object.
  for (int f = 0; f < kFontCount; ++f) ASSERT_NE(overlay->fontTextures[f], nullptr);
  EXPECT_NE(overlay->fontTextures[1]->object(), nullptr);
  EXPECT_EQ(overlay->fontTextures[0]->object(), nullptr);
  EXPECT_EQ(overlay->fontTextures[1]->name, fonts.string() + "/terminal12.dds");
  // 262144 bytes is also the size every text Lock asks for, with 8192, D3DLOCK_DISCARD, as its
  // flags.
  EXPECT_EQ(overlay->instanceBuffer->length, 262144u);
  EXPECT_EQ(overlay->instanceBuffer->pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(overlay->instanceBuffer->usage, (uint32_t)(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
  EXPECT_EQ(overlay->quadMesh, dx->shapeMeshes->get(ShapeType::ShapeQuad2D));
}

TEST_F(OverlayRendererTest, EmptyListsDrawNothingAndSetNoState) {
  overlay->drawScreenQuads();
  overlay->drawSprites();
  overlay->drawText();
  overlay->drawGlyphInstances(0);
  // Any call other than a Create fails here, so a draw with nothing queued neither sets state nor
  // draws, even drawGlyphInstances with a count of 0.
  for (const std::string& line : deviceCalls())
    EXPECT_TRUE(line.rfind("Create", 0) == 0) << "only the screen-quad and sprite shaders are made: " << line;
  gpu::clearRecordedCalls(dx->device);
  overlay->drawScreenQuads();
  overlay->drawSprites();
  EXPECT_TRUE(deviceCalls().empty()) << "the shaders are kept";
}

TEST_F(OverlayRendererTest, TheStatesOfThe2DPass) {
  overlay->set2DStates();
  // In Direct3D 9 numbering: min, mag and mip filters linear; depth test and depth writes off; no
  // culling; alpha blending on, source alpha over inverse source alpha; solid fill.
  EXPECT_EQ(deviceCalls(), (std::vector<std::string>{
                               "SetSamplerState 0 6 2", "SetSamplerState 0 5 2", "SetSamplerState 0 7 2",
                               "SetRenderState 7 0", "SetRenderState 14 0", "SetRenderState 22 1",
                               "SetRenderState 27 1", "SetRenderState 19 5", "SetRenderState 20 6",
                               "SetRenderState 8 3"}));
}

TEST_F(OverlayRendererTest, QuadsAndSpritesArePlacedInClipSpace) {
  // The null device's back buffer is the desktop's 1920 x 1080.
  overlay->addScreenQuad({480, 270, 960, 540, 0.66f});
  // A default texture, recorded by SetTexture as "-"; the screen quad sets no texture, so this is
  // the only SetTexture.
  DX9Texture texture;
  overlay->addSprite({"bar", 0.25f, 0.75f, 0.5f, 0.1f, 0.5f, &texture, nullptr, nullptr, 0});
  overlay->drawScreenQuads();
  overlay->drawSprites();
  // The vertex constant is left, top, width and height in clip space. The quad's pixels give 480 /
  // 1920 x 2 - 1 = -0.5 and 1 - 270 / 1080 x 2 = 0.5, 1 wide and 1 high; the sprite's screen
  // fractions give 0.25 x 2 - 1 = -0.5, 1 - 0.75 x 2 = -0.5, 1 wide and 0.1 x 2 = 0.2 high.
  EXPECT_EQ(callsStarting("SetVertexShaderConstantF"),
            (std::vector<std::string>{"SetVertexShaderConstantF 0 1 -0.5 0.5 1 1",
                                      "SetVertexShaderConstantF 0 1 -0.5 -0.5 1 0.2"}));
  // The pixel constant is black with the request's alpha: 0.66 for the quad, 0.5 for the sprite.
  EXPECT_EQ(callsStarting("SetPixelShaderConstantF"),
            (std::vector<std::string>{"SetPixelShaderConstantF 0 1 0 0 0 0.66",
                                      "SetPixelShaderConstantF 0 1 0 0 0 0.5"}));
  EXPECT_EQ(callsStarting("DrawIndexedPrimitive").size(), 2u);
  EXPECT_EQ(callsStarting("SetTexture"), (std::vector<std::string>{"SetTexture 0 -"}));
}

TEST_F(OverlayRendererTest, TextIsDrawnFontByFontInAscendingColourOrder) {
  overlay->addText(text(Color::White, "AV"));
  overlay->addText(text(Color::Red, "A"));
  overlay->addText(text(Color::Blue, "VVV", 0));
  overlay->addText(text(Color::Red, "V"));
  TextRequest outlined = text(Color::Green, "A");
  outlined.outline = true;
  overlay->addText(outlined);
  overlay->setTextShaders();
  overlay->drawText();
  // Colour, then the outline switch, per request: font 0 first, but its
  // file is missing here, so it has no page and draws nothing; then font 1
  // in colour order Red (twice, in filing order), Green, White.
  EXPECT_EQ(callsStarting("SetPixelShaderConstantF"),
            (std::vector<std::string>{
                "SetPixelShaderConstantF 0 1 1 0 0 1", "SetPixelShaderConstantF 1 1 0 0 0 0",
                "SetPixelShaderConstantF 0 1 1 0 0 1", "SetPixelShaderConstantF 1 1 0 0 0 0",
                "SetPixelShaderConstantF 0 1 0 1 0 1", "SetPixelShaderConstantF 1 1 1 0 0 0",
                "SetPixelShaderConstantF 0 1 1 1 1 1", "SetPixelShaderConstantF 1 1 0 0 0 0"}));
  // One instanced draw per request, as many instances as glyphs.
  EXPECT_EQ(callsStarting("SetStreamSourceFreq 0"),
            (std::vector<std::string>{"SetStreamSourceFreq 0 1073741825", "SetStreamSourceFreq 0 1",
                                      "SetStreamSourceFreq 0 1073741825", "SetStreamSourceFreq 0 1",
                                      "SetStreamSourceFreq 0 1073741825", "SetStreamSourceFreq 0 1",
                                      "SetStreamSourceFreq 0 1073741826", "SetStreamSourceFreq 0 1"}));
  // Each frequency is 1073741824 (1 << 30) plus the instance count, 1 for "A" or "V" and 2 for
  // "AV", and is reset to 1 after its draw; four draws and four locks, since the font-0 request
  // has no page and makes neither.
  EXPECT_EQ(callsStarting("DrawIndexedPrimitive").size(), 4u);
  EXPECT_EQ(callsStarting("Lock ").size(), 4u);
  for (const std::string& lock : callsStarting("Lock "))
    EXPECT_EQ(lock.substr(lock.size() - 12), " 262144 8192") << "the whole buffer, discarded";
}

TEST_F(OverlayRendererTest, APassEmptiesEveryQueue) {
  overlay->addText(text(Color::White, "A"));
  overlay->addScreenQuad({1, 1, 1, 1, 1});
  overlay->addSprite({});
  // runOverlayPass empties the text, quad and sprite queues, so the draw calls after it find
  // nothing to draw.
  runOverlayPass(*overlay);
  for (const auto& queue : overlay->textQueues) EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(overlay->screenQuads.empty());
  EXPECT_TRUE(overlay->sprites.empty());
  gpu::clearRecordedCalls(dx->device);
  overlay->drawScreenQuads();
  overlay->drawSprites();
  overlay->drawText();
  EXPECT_TRUE(callsStarting("Draw").empty());
}

TEST_F(OverlayRendererTest, ARequestOutsideTheTablesIsRefusedAndSaidOnce) {
  EXPECT_FALSE(overlay->addText(text(Color::White, "A", 5)));
  EXPECT_FALSE(overlay->addText(text(Color::White, "A", -1)));
  EXPECT_FALSE(overlay->addText(text((Color)11, "A")));
  for (const auto& queue : overlay->textQueues) EXPECT_TRUE(queue.empty());
  // Only the first refusal is reported; it names font 5 with colour 7, the value of Color::White,
  // and the -1 font and colour 11 add nothing.
  EXPECT_EQ(said, (std::vector<std::string>{"Overlay: a request named font 5 and colour 7, outside the font and "
                                            "colour tables; it is not drawn (said once)\n"}));
  // A font index outside the table measures 0; font 1's "AV" measures 11.5 from the fixture's
  // widths.
  EXPECT_EQ(overlay->textWidth("A", 7), 0.0f);
  EXPECT_EQ(overlay->textWidth("AV", 1), 11.5f);
}

TEST_F(OverlayRendererTest, RequestsPastTheLimitAreDroppedUntilThePassAndSaidOnce) {
  for (size_t i = 0; i < OverlayRenderer::kMaxRequests; ++i) {
    ASSERT_TRUE(overlay->addScreenQuad({}));
    ASSERT_TRUE(overlay->addSprite({}));
    // Text requests cycle through all 11 colours and 5 fonts, pageless fonts included, so the
    // limit binds text requests as a whole, not each queue.
    ASSERT_TRUE(overlay->addText(text((Color)(i % 11), "A", (int)(i % 5))));
  }
  EXPECT_FALSE(overlay->addScreenQuad({}));
  EXPECT_FALSE(overlay->addSprite({}));
  EXPECT_FALSE(overlay->addText(text(Color::White, "A")));
  EXPECT_EQ(overlay->screenQuads.size(), OverlayRenderer::kMaxRequests);
  EXPECT_EQ(overlay->sprites.size(), OverlayRenderer::kMaxRequests);
  // One message covers the overflow of all three kinds.
  EXPECT_EQ(said, (std::vector<std::string>{"Overlay: more than 4096 requests of one kind were filed between two "
                                            "passes; the rest are dropped (said once)\n"}));
  // After clearRequests the limit starts over, and nothing more is said.
  overlay->clearRequests();
  EXPECT_TRUE(overlay->addScreenQuad({}));
  EXPECT_TRUE(overlay->addText(text(Color::White, "A")));
  EXPECT_EQ(said.size(), 1u);
}

TEST_F(OverlayRendererTest, TextPastTheBufferIsDrawnWholeInRounds) {
  const uint32_t full = OverlayRenderer::kMaxGlyphs;
  struct Case {
    size_t glyphs;
    std::vector<uint32_t> rounds;  // instances per draw
  } cases[] = {
      {full, {full}},
      {full + 1, {full, 1}},
      {2 * full + 3, {full, full, 3}},
  };
  for (const Case& c : cases) {
    // One word, never wrapped, of alternating glyphs so that each instance
    // has its own place on the line.
    std::string line;
    for (size_t i = 0; i < c.glyphs; ++i) line += i % 2 ? 'V' : 'A';
    TextRequest r = text(Color::White, line);
    // A right edge of 1e9 keeps the whole word on one line.
    r.right = 1e9f;
    overlay->addText(r);
    // Cleared after addText so the counts below are the draw's alone.
    gpu::clearRecordedCalls(dx->device);
    overlay->setTextShaders();
    overlay->drawText();
    // Emptying the queues keeps each case's counts to its own request.
    overlay->clearRequests();
    std::vector<std::string> want, locks;
    // Each round sets (1 << 30) | its instance count; for full + 1 that is 1073750016, then
    // 1073741825. The prefix "1073" keeps these and leaves out the resets to 1.
    for (uint32_t n : c.rounds) want.push_back("SetStreamSourceFreq 0 " + std::to_string((1u << 30) | n));
    EXPECT_EQ(callsStarting("SetStreamSourceFreq 0 1073"), want) << c.glyphs << " glyphs";
    EXPECT_EQ(callsStarting("DrawIndexedPrimitive").size(), c.rounds.size()) << c.glyphs << " glyphs";
    for (const std::string& lock : callsStarting("Lock "))
      EXPECT_EQ(lock.substr(lock.size() - 12), " 262144 8192") << "each round discards the whole buffer";
    EXPECT_EQ(callsStarting("Lock ").size(), c.rounds.size());
    EXPECT_EQ(callsStarting("SetPixelShaderConstantF 0 ").size(), 1u) << "one request, one colour";
    // The buffer holds the last round now: the text's last glyphs, in order.
    std::vector<GlyphInstance> all(c.glyphs);
    // Laying the same request out again at the null device's size gives the instances the renderer
    // wrote, to compare with the buffer.
    float width = 1920, height = 1080;  // the null device's back buffer
    ASSERT_EQ(layoutText(r, overlay->fonts[1], width, height, all.data(), all.size()), c.glyphs);
    void* data = nullptr;
    IDirect3DVertexBuffer9* buffer = overlay->instanceBuffer->object();
    // A read-only Lock reads back what the last round left in the instance buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* held = static_cast<const GlyphInstance*>(data);
    // Index of the first glyph of the last round: for 2 x full + 3 glyphs that is 2 x full, and
    // the round holds 3.
    const size_t last = c.glyphs - c.rounds.back();
    // A full round is sampled every 8192 / 7 = 1170 instances; short rounds of 1 or 3 step by 1
    // and check each one.
    for (size_t i = 0; i < c.rounds.back(); i += std::max<size_t>(1, c.rounds.back() / 7)) {
      EXPECT_EQ(held[i].x, all[last + i].x) << c.glyphs << " glyphs, instance " << last + i;
      EXPECT_EQ(held[i].u, all[last + i].u) << c.glyphs << " glyphs, instance " << last + i;
    }
    buffer->Unlock();
  }
  EXPECT_TRUE(said.empty()) << "nothing is left out, so nothing is said";
}

TEST_F(OverlayRendererTest, AFontWithoutAPageSizeDrawsNothing) {
  // Font 0's file is missing here; font 2's names no page width, font 3's
  // no page height. Font 1 is whole and still draws.
  const std::string fixture = [] {
    std::ifstream in("tests/graphics/fixtures/small.fnt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  auto without = [&](const std::string& key) {
    std::string text = fixture;
    const size_t at = text.find(key);
    // Replaces the key's value, up to the next space, by 0, leaving the rest of the fixture as it
    // was.
    text.replace(at, text.find(' ', at) - at, key + "0");
    return text;
  };
  // These file names are read as fonts 2 and 3, as the assertions below check.
  std::ofstream(fonts / "arialblack12.fnt") << without("scaleW=");
  std::ofstream(fonts / "lucida12.fnt") << without("scaleH=");
  // A new renderer reads the folder again, now holding three font files.
  overlay = std::make_unique<OverlayRenderer>(*dx, fonts.string() + "/");
  ASSERT_EQ(overlay->fonts[2].scaleW, 0.0f);
  ASSERT_EQ(overlay->fonts[2].glyphs['A'].xadvance, 7) << "the rest of the file still reads";
  ASSERT_EQ(overlay->fonts[3].scaleH, 0.0f);
  for (int f : {0, 2, 3}) overlay->addText(text(Color::White, "AV", f));
  gpu::clearRecordedCalls(dx->device);
  overlay->setTextShaders();
  overlay->drawText();
  // Neither pageless font locks, draws or sets a colour, just as font 0 with no file at all.
  EXPECT_TRUE(callsStarting("Lock ").empty());
  EXPECT_TRUE(callsStarting("Draw").empty());
  EXPECT_TRUE(callsStarting("SetPixelShaderConstantF").empty());
  overlay->clearRequests();
  overlay->addText(text(Color::White, "AV", 1));
  overlay->drawText();
  // 1073741826 is (1 << 30) | 2: one draw of the two glyphs of "AV".
  EXPECT_EQ(callsStarting("SetStreamSourceFreq 0 1073"),
            (std::vector<std::string>{"SetStreamSourceFreq 0 1073741826"}));
}
