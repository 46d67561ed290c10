// Textures, buffers, instancing and presentation on the GL device, checked by
// drawing and reading pixels back.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <map>
#include <string>

#include "DdsWriter.h"
#include "GpuTest.h"

using namespace gputest;

namespace {

// Fixture for the resource tests: the base class supplies the device, drawing helpers and
// read-back, and this layer adds texture.ps and a list of textures loaded through load, all
// released in TearDown.
class GlResources : public GlDeviceTest {
 protected:
  void SetUp() override {
    // The base set-up runs first so a device exists before the shader is made; the ASSERT stops
    // the test if texture.ps cannot be loaded, and the colour constant starts as opaque white for
    // every test.
    GlDeviceTest::SetUp();
    texturePs = pixelShader("texture.ps");
    ASSERT_NE(texturePs, nullptr);
    setColour(1, 1, 1, 1);
  }
  void TearDown() override {
    // Textures kept by load and the shader are released before the base tear-down runs, so none of
    // them outlives that step.
    for (auto* t : textures) t->Release();
    release(texturePs);
    GlDeviceTest::TearDown();
  }

  // Loads a file through D3DX: zero width, height and levels take the file's size and a full mip
  // chain, D3DFMT_UNKNOWN keeps the file's format and the texture goes to the managed pool. Only a
  // texture that was made is kept for release; on failure this records a failure and returns
  // nullptr, so callers still assert on the result.
  IDirect3DTexture9* load(const std::string& path, D3DXIMAGE_INFO* info = nullptr) {
    IDirect3DTexture9* t = nullptr;
    HRESULT r = D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                             D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, &t);
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot return from a function that yields
    // a value.
    EXPECT_EQ(r, D3D_OK) << path;
    if (t) textures.push_back(t);
    return t;
  }

  // Binds the texture to stage 0 (nullptr empties the stage) and draws the full-screen quad at
  // depth z through texturePs; tests pass a smaller z to place a second draw in front of the
  // first.
  void drawTextured(IDirect3DBaseTexture9* t, float z = 0.5f) {
    ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
    drawTriangles(vertices(screen(z)), 2, texturePs);
  }

  IDirect3DPixelShader9* texturePs = nullptr;
  // Owned by the fixture: every entry is released in TearDown, so textures made any other way must
  // be released by their test.
  std::vector<IDirect3DBaseTexture9*> textures;
};

// A PNG's first row must land at the top of the screen, that is at v = 0.
TEST_F(GlResources, PngTopRowIsVZero) {
  // 2x2: top row red, bottom row blue.
  const uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  std::string path = scratch("rows.png");
  // Two by two pixels, four channels, and a stride of 8 bytes per row (2 pixels × 4 bytes).
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, rgba, 8));
  D3DXIMAGE_INFO info{};
  IDirect3DTexture9* t = load(path, &info);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(info.Width, 2u);
  EXPECT_EQ(info.Height, 2u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
  EXPECT_EQ(t->GetLevelCount(), 2u);  // a full chain: 2x2, 1x1
  clear(argb(255, 0, 0, 0));
  drawTextured(t);
  // A row 4 pixels from the top and one 4 pixels from the bottom, each well inside one texel row.
  EXPECT_TRUE(near(pixel(kSize / 2, 4), argb(255, 255, 0, 0)));
  EXPECT_TRUE(near(pixel(kSize / 2, kSize - 4), argb(255, 0, 0, 255)));
}

// JPEG holds no alpha, so the loader must report X8R8G8B8.
TEST_F(GlResources, JpgIsOpaque) {
  std::vector<uint8_t> rgb(16 * 16 * 3);
  // Only the green byte of each RGB triple is set; the vector starts zeroed, so red and blue stay
  // 0.
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i + 1] = 255;  // green
  std::string path = scratch("green.jpg");
  ASSERT_TRUE(stbi_write_jpg(path.c_str(), 16, 16, 3, rgb.data(), 95));
  D3DXIMAGE_INFO info{};
  IDirect3DTexture9* t = load(path, &info);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
  clear(argb(255, 0, 0, 0));
  drawTextured(t);
  // Tolerance 4 because JPEG is lossy even at quality 95.
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 255, 0), 4));
}

TEST_F(GlResources, UntouchedStageSamplesPointAndLinearBlends) {
  // 2x1: black, white. On Direct3D 9 pixel x samples u = x / 64, so pixel 32
  // lies exactly between the two texels: half grey when filtered.
  const uint8_t rgba[] = {0, 0, 0, 255, 255, 255, 255, 255};
  std::string path = scratch("twotexels.png");
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 1, 4, rgba, 8));
  IDirect3DTexture9* t = load(path);
  ASSERT_NE(t, nullptr);
  clear(argb(255, 0, 0, 0));
  drawTextured(t);
  // With the default point filter, pixel 30 gives u = 30/64 ≈ 0.47, which still picks texel 0
  // (black), and pixel 33 gives u ≈ 0.52, which picks texel 1 (white).
  EXPECT_TRUE(near(pixel(30, 8), argb(255, 0, 0, 0)));
  EXPECT_TRUE(near(pixel(33, 8), argb(255, 255, 255, 255)));
  // Only stage 0 is switched to linear; stage 1 is checked further down to keep its default.
  for (auto s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
    ASSERT_EQ(device->SetSamplerState(0, s, D3DTEXF_LINEAR), D3D_OK);
  // Drawn at 0.4 so it lies in front of the first quad at 0.5; pixel 32 gives u = 0.5, halfway
  // between the texel centres at 0.25 and 0.75, so the blend is 50% grey, about 128.
  drawTextured(t, 0.4f);
  EXPECT_TRUE(near(pixel(32, 8), argb(255, 128, 128, 128)));
  // Stage 1 was never touched and still samples the nearest texel.
  DWORD filter = 0;
  ASSERT_EQ(device->GetSamplerState(1, D3DSAMP_MAGFILTER, &filter), D3D_OK);
  EXPECT_EQ(filter, (DWORD)D3DTEXF_POINT);
  IDirect3DPixelShader9* stage1 = pixelShader("stage1.ps");
  ASSERT_NE(stage1, nullptr);
  // The same texture on stage 1 must show the same hard edge between pixels 30 and 33 while stage
  // 0 is linear, which proves the filter state is kept per stage.
  ASSERT_EQ(device->SetTexture(1, t), D3D_OK);
  clear(argb(255, 0, 0, 0));
  drawTriangles(vertices(screen()), 2, stage1);
  EXPECT_TRUE(near(pixel(30, 8), argb(255, 0, 0, 0)));
  EXPECT_TRUE(near(pixel(33, 8), argb(255, 255, 255, 255)));
  stage1->Release();
}

TEST_F(GlResources, EmptyStageIsUntextured) {
  // The white clear means a black centre can only come from the draw, which samples an empty stage
  // as black.
  clear(argb(255, 255, 255, 255));
  drawTextured(nullptr);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 0, 0)));
}

// Texels removed by the alpha test must write neither colour nor depth.
TEST_F(GlResources, AlphaTestKeepsDepthUnwrittenForDiscardedTexels) {
  // 2x1: left texel alpha 0, right texel opaque white.
  const uint8_t rgba[] = {255, 255, 255, 0, 255, 255, 255, 255};
  std::string path = scratch("halfalpha.png");
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 1, 4, rgba, 8));
  IDirect3DTexture9* t = load(path);
  ASSERT_NE(t, nullptr);
  clear(argb(255, 0, 0, 0));
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
  // Reference 1 with GREATEREQUAL keeps alpha ≥ 1, so only the left texel (alpha 0) is discarded.
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAREF, 1), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), D3D_OK);
  // At depth 0.2, in front of the red quad at 0.6 drawn later, so depth written here hides the
  // red.
  drawTextured(t, 0.2f);
  // Turned off again so that only the textured draw goes through the alpha test.
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE), D3D_OK);
  // A red square behind: it shows only where the texels were discarded.
  IDirect3DPixelShader9* colourPs = pixelShader("colour.ps");
  ASSERT_NE(colourPs, nullptr);
  setColour(1, 0, 0);
  drawTriangles(vertices(screen(0.6f)), 2, colourPs);
  // Left half (x 8): the discarded texel left depth at the clear value, so the red quad behind
  // shows; right half (x 56): the white texel wrote depth and keeps the red out.
  EXPECT_TRUE(near(pixel(8, kSize / 2), argb(255, 255, 0, 0)));
  EXPECT_TRUE(near(pixel(56, kSize / 2), argb(255, 255, 255, 255)));
  colourPs->Release();
}

// On a software renderer the device holds runs of opaque draws back and
// draws them depth first; the frame must come out as drawn one by one, to
// the last bit: equal depths (the later draw wins), a texture and the
// registers changing between held draws, and, inside the run, what cannot be
// held (a shader that discards, blending, another depth test, a clear of a
// rectangle, a read of the pixels). Frames after the first know which draws
// showed few pixels and draw those only once: they too must match.
TEST_F(GlResources, AFrameDrawnDepthFirstIsTheFrameDrawnOneByOne) {
  // A two by two texture of red, green, blue and white, so the textured quad shows more than one
  // colour.
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string path = scratch("four.png");
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, rgba, 8));
  IDirect3DTexture9* four = load(path);
  ASSERT_NE(four, nullptr);
  IDirect3DPixelShader9* colourPs = pixelShader("colour.ps");
  IDirect3DPixelShader9* clipPs = pixelShader("clip.ps");
  ASSERT_NE(colourPs, nullptr);
  ASSERT_NE(clipPs, nullptr);
  // A rectangle in the coordinates that rectangle takes (within ±1), its depth, the colour
  // constant and the pixel shader; draw binds four only when ps is texturePs.
  struct Quad {
    float x0, y0, x1, y1, z;
    float r, g, b, a;
    IDirect3DPixelShader9* ps;
  };
  const Quad before[] = {
      {-0.9f, -0.9f, 0.9f, 0.9f, 0.8f, 1, 0, 0, 1, colourPs},   // far, large
      {-0.2f, -0.5f, 0.7f, 0.6f, 0.3f, 0, 1, 0, 1, colourPs},   // nearer
      {-0.9f, 0.0f, 0.0f, 0.9f, 0.8f, 0, 0, 1, 1, colourPs},    // at the far one's depth: over it
      {-0.6f, -0.8f, 0.2f, 0.1f, 0.5f, 1, 1, 1, 1, texturePs},  // textured, between
      {-0.9f, -0.9f, 0.9f, 0.9f, 0.9f, 1, 1, 0, 1, colourPs},   // behind the far one: never seen
  };
  const Quad clipped = {-0.5f, -0.5f, 0.5f, 0.5f, 0.1f, 1, 0, 1, 1, clipPs};  // its right half discarded
  const Quad after[] = {
      {0.1f, -0.9f, 0.9f, -0.1f, 0.25f, 0, 1, 1, 1, colourPs},
      {-0.9f, -0.3f, 0.9f, 0.3f, 0.25f, 0.5f, 0.5f, 0.5f, 1, colourPs},  // ties the one before where they meet
      {-0.3f, -0.3f, 0.3f, 0.3f, 0.05f, 0, 0, 0, 1, colourPs},
  };
  const Quad blended = {-0.7f, 0.2f, 0.7f, 0.8f, 0.2f, 0, 0, 1, 0.5f, colourPs};
  const Quad between = {-0.8f, -0.8f, -0.4f, -0.4f, 0.6f, 1, 0.5f, 0, 1, colourPs};
  // The buffers are made first: making one is itself something that cannot
  // wait for held draws.
  std::map<const Quad*, IDirect3DVertexBuffer9*> made;
  for (const Quad* q : {&before[0], &before[1], &before[2], &before[3], &before[4], &after[0], &after[1], &after[2],
                        &blended, &between, &clipped})
    made[q] = vertices(rectangle(q->x0, q->y0, q->x1, q->y1, q->z));
  // A full-screen quad at 0.99, drawn first and without depth, as a background.
  IDirect3DVertexBuffer9* sky = vertices(screen(0.99f));
  // The texture binding is set on every draw, so the textured quad changes stage 0 between held
  // draws as the scene requires.
  auto draw = [&](const Quad& q) {
    setColour(q.r, q.g, q.b, q.a);
    ASSERT_EQ(device->SetTexture(0, q.ps == texturePs ? four : nullptr), D3D_OK);
    drawTriangles(made[&q], 2, q.ps);
  };
  // Draws the whole scene with depth-first on or off and returns the back buffer, row by row,
  // followed by one extra entry: the centre pixel read mid-frame.
  auto frame = [&](bool depthFirst) {
    Thornwick::gpu::setDepthFirst(device, depthFirst);
    // Each frame starts from the same clear, so every frame is drawn from the same state.
    clear(argb(255, 10, 20, 30));
    // The sky's way: no depth test, no depth written.
    EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE), D3D_OK);
    setColour(0.2f, 0.2f, 0.2f);
    drawTriangles(sky, 2, colourPs);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, TRUE), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE), D3D_OK);
    for (const Quad& q : before) draw(q);
    // between is drawn with LESS; LESSEQUAL is restored afterwards because the ties (before[2]
    // over before[0], after[1] meeting after[0]) need the later draw to win at equal depth.
    EXPECT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), D3D_OK);
    draw(between);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), D3D_OK);
    // Blended, over what is held.
    EXPECT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    draw(blended);
    // Blending goes off again so clipped and the after quads are opaque.
    EXPECT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
    draw(clipped);
    // Reading a pixel mid-frame cannot wait for held draws; the value is appended to the result,
    // so a depth-first frame must match here too.
    const uint32_t midway = pixel(kSize / 2, kSize / 2);
    const D3DRECT corner = {0, 0, 16, 16};
    // A rectangle clear of colour and depth in the top-left 16×16 pixels, to colour (0, 64, 0) and
    // depth 1, while draws are held.
    EXPECT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, argb(255, 0, 64, 0), 1, 0), D3D_OK);
    for (const Quad& q : after) draw(q);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    // The back buffer is read before Present, so the comparison sees this frame's pixels.
    EXPECT_TRUE(Thornwick::gpu::readBackBuffer(device, pixels, w, h));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    pixels.push_back(midway);
    return pixels;
  };
  // The reference frame drawn one by one; the four depth-first frames after it include the first
  // one and later ones that rely on what earlier frames learned about each draw.
  const std::vector<uint32_t> oneByOne = frame(false);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("depth-first frame " + std::to_string(round));
    const std::vector<uint32_t> depthFirst = frame(true);
    ASSERT_EQ(oneByOne.size(), depthFirst.size());
    int differ = 0;
    // Counts every differing entry but reports only the first five, with x = i % kSize and y = i /
    // kSize; the mid-frame entry at i = kSize·kSize shows up as x 0, y kSize.
    for (size_t i = 0; i < oneByOne.size(); ++i)
      if (oneByOne[i] != depthFirst[i] && ++differ <= 5)
        ADD_FAILURE() << "pixel " << i % kSize << ", " << i / kSize << ": 0x" << std::hex << depthFirst[i]
                      << " drawn depth first, 0x" << oneByOne[i] << " one by one";
    EXPECT_EQ(differ, 0);
  }
  // The frame is what it should be, not merely the same twice.
  EXPECT_TRUE(near(oneByOne[40 * kSize + 1], argb(255, 51, 51, 51)));         // the sky alone
  EXPECT_TRUE(near(oneByOne[8 * kSize + 8], argb(255, 0, 64, 0)));            // the cleared corner
  EXPECT_TRUE(near(oneByOne[12 * kSize + 56], argb(255, 255, 0, 0)));         // the far quad; the yellow is behind
  // Pixel (20, 12): before[2] made it blue by winning the tie with the far quad, then the blended
  // blue at alpha 0.5 went over it; the colour stays blue and alpha becomes 0.5·0.5 + 1·0.5 =
  // 0.75, about 191.
  EXPECT_TRUE(near(oneByOne[12 * kSize + 12 + 8], argb(191, 0, 0, 255)));     // the tie: the later blue, blended over
  // The centre is the black after[2] at depth 0.05, in front of everything else.
  EXPECT_TRUE(near(oneByOne[kSize / 2 * kSize + kSize / 2], argb(255, 0, 0, 0)));
  colourPs->Release();
  clipPs->Release();
}

// Each case writes a 4x4 DDS of one format, loads it, checks the reported format and then the
// colours of the top and bottom rows.
TEST_F(GlResources, DdsOfEachFormat) {
  struct Case {
    const char* name;
    DdsFile file;
    D3DFORMAT format;
    uint32_t top, bottom;  // expected top and bottom rows of the 4x4 image
  };
  // Eight pixels are two rows of four, so top fills rows 0–1 and bottom fills rows 2–3.
  auto plain = [](DdsKind kind, uint32_t top, uint32_t bottom) {
    DdsFile f{kind, 4, 4};
    appendBgra(f.payload, top, 8);
    appendBgra(f.payload, bottom, 8);
    return f;
  };
  // One DXT1 block: colour0 red, colour1 0xFFFF, so colour0 ≤ colour1 selects three-colour mode;
  // each index byte is one row of four 2-bit indices, 0x00 giving index 0 and 0xFF giving index 3.
  DdsFile dxt1{DdsKind::DXT1, 4, 4};
  {  // three-colour mode: rows 0-1 colour0 (index 0), rows 2-3 transparent (index 3)
    uint16_t c0 = rgb565(255, 0, 0);
    dxt1.payload = {(uint8_t)(c0 & 0xFF), (uint8_t)(c0 >> 8), 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
  }
  DdsFile dxt3{DdsKind::DXT3, 4, 4};
  // alpha4 = 8 fills every byte with (8 << 4) | 8 = 0x88, so the expected alpha is 0x88.
  appendDxt3Block(dxt3.payload, rgb565(0, 255, 0), 8);  // alpha 8/15
  DdsFile dxt5{DdsKind::DXT5, 4, 4};
  appendDxt5Block(dxt5.payload, rgb565(0, 0, 255), 64);
  // Repeats a byte pattern for one pixel eight times for the top two rows, then eight times for
  // the bottom two.
  auto bytes = [](DdsKind kind, std::vector<uint8_t> top, std::vector<uint8_t> bottom) {
    DdsFile f{kind, 4, 4};
    for (int i = 0; i < 8; ++i) f.payload.insert(f.payload.end(), top.begin(), top.end());
    for (int i = 0; i < 8; ++i) f.payload.insert(f.payload.end(), bottom.begin(), bottom.end());
    return f;
  };
  // Orange keeps green 128 as 128 >> 2 = 32 in six bits; widened back to eight bits that comes to
  // about 0x82, the value expected below within the tolerance of 3.
  uint16_t orange = rgb565(255, 128, 0), cyan = rgb565(0, 255, 255);
  Case cases[] = {
      {"r5g6b5.dds",
       bytes(DdsKind::R5G6B5, {(uint8_t)(orange & 0xFF), (uint8_t)(orange >> 8)},
             {(uint8_t)(cyan & 0xFF), (uint8_t)(cyan >> 8)}),
       D3DFMT_R5G6B5, 0xFFFF8200, 0xFF00FFFF},
      {"l8.dds", bytes(DdsKind::L8, {64}, {255}), D3DFMT_L8, 0xFF404040, 0xFFFFFFFF},
      {"a8.dds", bytes(DdsKind::A8, {64}, {255}), D3DFMT_A8, 0x40000000, 0xFF000000},
      {"argb.dds", plain(DdsKind::A8R8G8B8, 0x80FF0000, 0xFF0000FF), D3DFMT_A8R8G8B8, 0x80FF0000, 0xFF0000FF},
      {"xrgb.dds", plain(DdsKind::X8R8G8B8, 0x0000FF00, 0x00FFFFFF), D3DFMT_X8R8G8B8, 0xFF00FF00, 0xFFFFFFFF},
      {"dxt1.dds", dxt1, D3DFMT_DXT1, 0xFFFF0000, 0x00000000},
      {"dxt3.dds", dxt3, D3DFMT_DXT3, 0x8800FF00, 0x8800FF00},
      {"dxt5.dds", dxt5, D3DFMT_DXT5, 0x400000FF, 0x400000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = scratch(c.name);
    c.file.write(path);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* t = load(path, &info);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.Format, c.format);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    // Cleared to alpha 0 so that any alpha in the result comes from the draw.
    clear(argb(0, 0, 0, 0));
    drawTextured(t);
    // The back buffer keeps the shader's alpha, so it shows the texture's.
    EXPECT_TRUE(near(pixel(kSize / 2, 2), c.top, 3));
    EXPECT_TRUE(near(pixel(kSize / 2, kSize - 3), c.bottom, 3));
  }
}

TEST_F(GlResources, DdsMipChainFromTheFileOrGenerated) {
  // Width 4, height 4 and 3 mip levels stored in the file, one solid colour per level so the level
  // sampled can be seen.
  DdsFile full{DdsKind::A8R8G8B8, 4, 4, 3};
  appendBgra(full.payload, 0xFFFF0000, 16);  // 4x4 red
  appendBgra(full.payload, 0xFF00FF00, 4);   // 2x2 green
  appendBgra(full.payload, 0xFF0000FF, 1);   // 1x1 blue
  full.write(scratch("mips.dds"));
  IDirect3DTexture9* t = load(scratch("mips.dds"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  // Magnified it shows level 0; minified far down, the file's last level.
  clear(argb(255, 0, 0, 0));
  drawTextured(t);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 255, 0, 0)));
  // A point mip filter picks one level rather than blending two, so the colour tells which level
  // was used.
  ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT), D3D_OK);
  // The world scale of 1/64 shrinks the quad until, as the comment says, one pixel covers four
  // texels, so the smallest level, blue, is sampled.
  setWorld({1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});  // 1 pixel for 4 texels
  drawTextured(t, 0.4f);
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 0, 0, 255)));

  DdsFile one{DdsKind::DXT5, 8, 8, 1};
  // An 8x8 DXT5 image is 2×2 blocks of 4×4 texels, so four blocks make the single level.
  for (int i = 0; i < 4; ++i) appendDxt5Block(one.payload, rgb565(255, 255, 255), 255);
  one.write(scratch("onelevel.dds"));
  IDirect3DTexture9* compressed = load(scratch("onelevel.dds"));
  ASSERT_NE(compressed, nullptr);
  EXPECT_EQ(compressed->GetLevelCount(), 1u);  // compressed data keeps what the file holds
}

TEST_F(GlResources, CubeMapOfSixColours) {
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  // One level, cube on, with the default faces mask naming all six; the payload then holds the
  // faces one after another.
  DdsFile cube{DdsKind::A8R8G8B8, 4, 4, 1, true};
  for (uint32_t c : colours) appendBgra(cube.payload, c, 16);
  cube.write(scratch("six.dds"));
  IDirect3DCubeTexture9* t = nullptr;
  D3DXIMAGE_INFO info{};
  // Zero size and levels take the file's size and a full chain, which is how the 4x4 faces get
  // three levels.
  ASSERT_EQ(D3DXCreateCubeTextureFromFileExA(device, scratch("six.dds").c_str(), 0, 0, 0, D3DFMT_UNKNOWN,
                                             D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &t),
            D3D_OK);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(t->GetLevelCount(), 3u);  // 4, 2, 1 generated
  IDirect3DPixelShader9* ps = pixelShader("cube.ps");
  ASSERT_NE(ps, nullptr);
  // The cube goes to stage 1; the direction sampled comes from pixel shader constant 0, set per
  // face below.
  ASSERT_EQ(device->SetTexture(1, t), D3D_OK);
  // Directions in the face order of the payload: +X, −X, +Y, −Y, +Z, −Z.
  const float directions[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE("face " + std::to_string(face));
    ASSERT_EQ(device->SetPixelShaderConstantF(0, directions[face], 1), D3D_OK);
    clear(argb(255, 0, 0, 0));
    drawTriangles(vertices(screen()), 2, ps);
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), colours[face]));
  }
  // A 2D request for a cube file, and a cube request for a 2D file, fail.
  IDirect3DTexture9* flat = nullptr;
  // Loading the cube file as a 2D texture must fail with INVALIDDATA and leave the out pointer
  // null.
  EXPECT_EQ(D3DXCreateTextureFromFileExA(device, scratch("six.dds").c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &flat),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(flat, nullptr);
  ps->Release();
  // Loaded directly rather than through load, so this test releases it itself.
  t->Release();
}

TEST_F(GlResources, CubeFaceImagesAreOrientedAsOnDirect3D) {
  // +X and +Y faces in quadrants (top left red, top right green, bottom left
  // blue, bottom right white), rows top first as in the file.
  auto quadrants = [](std::vector<uint8_t>& out) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        appendBgra(out, y < 2 ? (x < 2 ? 0xFFFF0000 : 0xFF00FF00) : (x < 2 ? 0xFF0000FF : 0xFFFFFFFF));
  };
  DdsFile cube{DdsKind::A8R8G8B8, 4, 4, 1, true};
  for (int face = 0; face < 6; ++face) {
    // Faces 0 and 2 are +X and +Y in the payload order; the others are plain black, so a wrong
    // face also fails.
    if (face == 0 || face == 2)
      quadrants(cube.payload);
    else
      appendBgra(cube.payload, 0xFF000000, 16);
  }
  cube.write(scratch("quadrants.dds"));
  IDirect3DCubeTexture9* t = nullptr;
  // MipLevels 1 keeps the single 4x4 level, so no generated level gets in the way.
  ASSERT_EQ(D3DXCreateCubeTextureFromFileExA(device, scratch("quadrants.dds").c_str(), 0, 1, 0, D3DFMT_UNKNOWN,
                                             D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
            D3D_OK);
  IDirect3DPixelShader9* ps = pixelShader("cube.ps");
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(device->SetTexture(1, t), D3D_OK);
  // Seen from the centre, +X has -Z to its right and -Y below; +Y has +X to
  // its right and +Z below.
  struct Case {
    float x, y, z;
    uint32_t colour;
  } cases[] = {
      {1, 0.5f, 0.5f, 0xFFFF0000},  {1, 0.5f, -0.5f, 0xFF00FF00}, {1, -0.5f, 0.5f, 0xFF0000FF},
      {1, -0.5f, -0.5f, 0xFFFFFFFF}, {-0.5f, 1, -0.5f, 0xFFFF0000}, {0.5f, 1, -0.5f, 0xFF00FF00},
      {-0.5f, 1, 0.5f, 0xFF0000FF}, {0.5f, 1, 0.5f, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
    const float direction[4] = {c.x, c.y, c.z, 0};
    ASSERT_EQ(device->SetPixelShaderConstantF(0, direction, 1), D3D_OK);
    clear(argb(255, 0, 0, 0));
    drawTriangles(vertices(screen()), 2, ps);
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), c.colour));
  }
  ps->Release();
  t->Release();
}

TEST_F(GlResources, MissingOrBrokenFilesGiveNoTexture) {
  // A valid PNG signature followed by bytes that are not PNG data.
  std::ofstream(scratch("broken.png"), std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
  for (std::string path : {std::string("tests/gpu/fixtures/nothing_here.png"), scratch("broken.png")}) {
    // Starts non-null so the check below proves the failed call writes nullptr itself.
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3DXERR_INVALIDDATA)
        << path;
    EXPECT_EQ(t, nullptr);
  }
}

// Refilling a buffer through DISCARD must not change what draws made earlier from it show.
TEST_F(GlResources, DiscardLockLeavesEarlierDrawsAlone) {
  IDirect3DPixelShader9* colourPs = pixelShader("colour.ps");
  ASSERT_NE(colourPs, nullptr);
  // The particle buffer: managed, not dynamic, and still locked with DISCARD.
  IDirect3DVertexBuffer9* vb = nullptr;
  // Six vertices, the two triangles of one rectangle; managed and write-only but not dynamic.
  ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  buffers.push_back(vb);
  auto fill = [&](const std::vector<Vertex>& v, DWORD flags) {
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, (UINT)(v.size() * sizeof(Vertex)), &p, flags), D3D_OK);
    std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
    ASSERT_EQ(vb->Unlock(), D3D_OK);
  };
  clear(argb(255, 0, 0, 0));
  // Left half drawn red, then the same buffer refilled with the right half and drawn green; red at
  // x 16 proves the first draw kept its vertices.
  fill(rectangle(-1, -1, 0, 1, 0.5f), D3DLOCK_DISCARD);  // left half
  setColour(1, 0, 0);
  drawTriangles(vb, 2, colourPs);
  fill(rectangle(0, -1, 1, 1, 0.5f), D3DLOCK_DISCARD);  // right half
  setColour(0, 1, 0);
  drawTriangles(vb, 2, colourPs);
  EXPECT_TRUE(near(pixel(16, kSize / 2), argb(255, 255, 0, 0)));
  EXPECT_TRUE(near(pixel(48, kSize / 2), argb(255, 0, 255, 0)));
  // A lock without flags updates only its range.
  std::vector<Vertex> top = rectangle(-1, 0, 1, 1, 0.3f);
  void* p = nullptr;
  // Only the first three vertices are locked and rewritten, then one triangle is drawn from them.
  ASSERT_EQ(vb->Lock(0, 3 * sizeof(Vertex), &p, 0), D3D_OK);
  std::memcpy(p, top.data(), 3 * sizeof(Vertex));
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  setColour(0, 0, 1);
  drawTriangles(vb, 1, colourPs);
  EXPECT_TRUE(near(pixel(4, 4), argb(255, 0, 0, 255)));
  // ...and a lock of the whole buffer without flags keeps what it does not
  // write: the right half's lower triangle, written through a DISCARD lock.
  clear(argb(255, 0, 0, 0));
  // A size of 0 locks the whole buffer, but only the first three vertices are written; the last
  // three still hold the right half's second triangle, so (60, 60) turns blue and (4, 60) stays
  // black.
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, top.data(), 3 * sizeof(Vertex));
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  drawTriangles(vb, 2, colourPs);
  EXPECT_TRUE(near(pixel(4, 4), argb(255, 0, 0, 255)));
  EXPECT_TRUE(near(pixel(60, 60), argb(255, 0, 0, 255)));
  EXPECT_TRUE(near(pixel(4, 60), argb(255, 0, 0, 0)));
  // Misuse is refused: a lock past the end, an unlock of nothing, a draw
  // from a buffer still locked.
  EXPECT_EQ(vb->Lock(0, 7 * sizeof(Vertex), &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  // A buffer still locked must refuse the draw; the unlock after it must still succeed.
  ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  colourPs->Release();
}

TEST_F(GlResources, InstancedDrawPlacesEveryInstance) {
  IDirect3DVertexShader9* vs = vertexShader("glyphs.vs");
  IDirect3DPixelShader9* ps = pixelShader("vertexcolour.ps");
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  // Stream 0 holds the quad (position and texture coordinates, stride 16); stream 1 holds each
  // instance as two float4 texture coordinates at offsets 0 and 16, stride 32.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                        {1, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 2},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  // The unit quad, indexed 1, 0, 2, 3, 1, 2 as the shape meshes are.
  const float quad[4][4] = {{-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 1, 1}};
  const std::vector<uint16_t> indices = {1, 0, 2, 3, 1, 2};
  // Each instance: a centre and a size, then an RGBA colour, red, green and blue, one per
  // instance.
  const float instances[3][8] = {{-0.5f, 0.5f, 0.25f, 0.25f, 1, 0, 0, 1},
                                 {0.5f, 0.5f, 0.25f, 0.25f, 0, 1, 0, 1},
                                 {0.0f, -0.5f, 0.25f, 0.25f, 0, 0, 1, 1}};
  IDirect3DVertexBuffer9* vb = vertexBytes(quad, sizeof quad);
  IDirect3DIndexBuffer9* ib = indexBuffer(indices);
  IDirect3DVertexBuffer9* ivb = nullptr;  // the glyph instance buffer
  // A dynamic default-pool buffer, much larger than the three instances written into it.
  ASSERT_EQ(device->CreateVertexBuffer(262144, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &ivb, nullptr),
            D3D_OK);
  buffers.push_back(ivb);
  fill(ivb, instances, sizeof instances, D3DLOCK_DISCARD);

  clear(argb(255, 0, 0, 0));
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(vs), D3D_OK);
  ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
  ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
  // Stream 0's geometry is repeated for 3 instances, and stream 1 advances one element per
  // instance.
  ASSERT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 3), D3D_OK);
  ASSERT_EQ(device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3D_OK);
  ASSERT_EQ(device->SetIndices(ib), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vb, 0, 16), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(1, ivb, 0, 32), D3D_OK);
  // One draw of two triangles over four vertices; the stream frequencies turn it into three quads.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  // Both frequencies go back to 1 so later draws are not instanced.
  ASSERT_EQ(device->SetStreamSourceFreq(0, 1), D3D_OK);
  ASSERT_EQ(device->SetStreamSourceFreq(1, 1), D3D_OK);
  EXPECT_TRUE(near(pixel(16, 16), argb(255, 255, 0, 0)));
  EXPECT_TRUE(near(pixel(48, 16), argb(255, 0, 255, 0)));
  EXPECT_TRUE(near(pixel(32, 48), argb(255, 0, 0, 255)));
  // Points between the quads must stay at the clear colour.
  EXPECT_TRUE(near(pixel(32, 16), argb(255, 0, 0, 0)));
  EXPECT_TRUE(near(pixel(32, 32), argb(255, 0, 0, 0)));

  ib->Release();
  decl->Release();
  vs->Release();
  ps->Release();
}

// Indices 0–5 name the left quad; base vertex 6 shifts them to 6–11, the right quad.
TEST_F(GlResources, IndexedDrawWithBaseVertexAnd32BitIndices) {
  IDirect3DPixelShader9* colourPs = pixelShader("colour.ps");
  ASSERT_NE(colourPs, nullptr);
  // Two quads in one buffer; the indices name the first, the base vertex picks the second.
  std::vector<Vertex> both = rectangle(-1, -1, 0, 1, 0.5f);
  std::vector<Vertex> right = rectangle(0, -1, 1, 1, 0.5f);
  both.insert(both.end(), right.begin(), right.end());
  IDirect3DVertexBuffer9* vb = vertices(both);
  // A vector of uint32_t gives 32-bit indices.
  IDirect3DIndexBuffer9* ib = indexBuffer(std::vector<uint32_t>{0, 1, 2, 3, 4, 5});
  clear(argb(255, 0, 0, 0));
  setColour(1, 1, 0);
  ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device->SetIndices(ib), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(quadVs), D3D_OK);
  ASSERT_EQ(device->SetPixelShader(colourPs), D3D_OK);
  // BaseVertexIndex 6, MinIndex 0, NumVertices 6, StartIndex 0, two triangles: the left half stays
  // black and the right half turns yellow.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 6, 0, 6, 0, 2), D3D_OK);
  EXPECT_TRUE(near(pixel(16, kSize / 2), argb(255, 0, 0, 0)));
  EXPECT_TRUE(near(pixel(48, kSize / 2), argb(255, 255, 255, 0)));
  // Reading past the vertex buffer is refused, not handed to the driver.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 7, 0, 6, 0, 2), D3DERR_INVALIDCALL);
  // Start index 3 with 6 indices needs index 8, past the 6 in the buffer.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 3, 2), D3DERR_INVALIDCALL);  // past the indices
  // Start vertex 8 with 6 vertices reaches 14, past 12; start 6 reaches exactly 12 and is
  // accepted.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 8, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3D_OK);
  ib->Release();
  colourPs->Release();
}

TEST_F(GlResources, BlendIndicesAreReadAsWholeNumbers) {
  IDirect3DVertexShader9* vs = vertexShader("indices.vs");
  IDirect3DPixelShader9* ps = pixelShader("vertexcolour.ps");
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  // UBYTE4 blend indices reach the shader as whole numbers 0–255, not normalised like D3DCOLOR.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  struct Skinned {
    float x, y, z;
    uint8_t bones[4];
  };
  const uint8_t b[4] = {200, 100, 50, 255};
  // One oversized triangle from (−1, −1) past (3, −1) and (−1, 3) covers the whole viewport, so
  // the centre pixel is always drawn.
  const Skinned tri[3] = {{-1, 3, 0.5f, {b[0], b[1], b[2], b[3]}},
                          {3, -1, 0.5f, {b[0], b[1], b[2], b[3]}},
                          {-1, -1, 0.5f, {b[0], b[1], b[2], b[3]}}};
  IDirect3DVertexBuffer9* vb = vertexBytes(tri, sizeof tri);
  clear(argb(255, 0, 0, 0));
  ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vb, 0, sizeof(Skinned)), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(vs), D3D_OK);
  ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  // Red, green and blue show the first three indices unchanged, 200, 100 and 50.
  EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), argb(255, 200, 100, 50)));
  decl->Release();
  vs->Release();
  ps->Release();
}

// A back buffer of 16×8 presented to a window of kSize×kSize must be scaled to fill the whole
// window.
TEST_F(GlResources, SmallerBackBufferIsStretchedOverTheWindow) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 16;
  pp.BackBufferHeight = 8;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  // The Reset gives the back buffer a depth-stencil surface of D24S8.
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(target->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.Height, 8u);
  ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
  target->Release();
  const D3DRECT left = {0, 0, 8, 8}, right = {8, 0, 16, 8};
  // Left 8 columns red, right 8 blue, cleared without drawing.
  ASSERT_EQ(device->Clear(1, &left, D3DCLEAR_TARGET, argb(255, 255, 0, 0), 1, 0), D3D_OK);
  ASSERT_EQ(device->Clear(1, &right, D3DCLEAR_TARGET, argb(255, 0, 0, 255), 1, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> window;
  UINT w = 0, h = 0;
  ASSERT_TRUE(Thornwick::gpu::readWindow(device, window, w, h));
  ASSERT_EQ(w, kSize);
  ASSERT_EQ(h, kSize);
  // The left half of the back buffer must fill the left half of the window at every height, and
  // the right half the right, which shows the image is stretched, not copied into a corner.
  EXPECT_TRUE(near(window[32 * w + 4], argb(255, 255, 0, 0)));
  EXPECT_TRUE(near(window[60 * w + 28], argb(255, 255, 0, 0)));
  EXPECT_TRUE(near(window[4 * w + 36], argb(255, 0, 0, 255)));
  EXPECT_TRUE(near(window[32 * w + 60], argb(255, 0, 0, 255)));
}

// A dynamic default-pool buffer that still exists must make Reset fail; after release, Reset
// succeeds.
TEST_F(GlResources, ResetIsRefusedWhileDefaultPoolBuffersLive) {
  IDirect3DVertexBuffer9* dynamic = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(24576, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic,
                                       nullptr),
            D3D_OK);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 32;
  pp.Windowed = TRUE;
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
  dynamic->Release();
  // The second Reset has no auto depth-stencil, unlike the one above.
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  // Reset brings back Direct3D's starting states.
  DWORD cull = 0;
  ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
  // CCW culling is Direct3D's default, so finding it shows the states were set back.
  EXPECT_EQ(cull, (DWORD)D3DCULL_CCW);
}

}  // namespace
