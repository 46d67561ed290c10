/*
 * Queues what is drawn flat over the scene and draws it in a 2D pass. addText, addScreenQuad and
 * addSprite file requests into lists capped at kMaxRequests, and each kind of fault is reported
 * once through sayOnce. The pass sets its states, draws each screen quad and each sprite as one
 * indexed draw of the shared 2D quad, then draws text as instanced draws of that quad fed from one
 * dynamic instance buffer. The text shaders and fonts are loaded at construction; the screen-quad
 * and sprite shaders on their first pass; clearRequests empties every list for the next frame.
 */
#include "graphics/OverlayRenderer.h"

#include <cstring>

#include "graphics/DX9Device.h"
#include "graphics/DX9Shader.h"
#include "graphics/DX9VertexDeclarations.h"
#include "graphics/ShapeMeshes.h"
#include "platform/os/Debug.h"

namespace Thornwick {

namespace {

// Looks a shader up in the cache by file name and casts it to the wanted stage; through
// dynamic_cast, a shader of the other stage comes back as null.
template <class Shader>
Shader* fetch(DX9ResourceCache& cache, const char* name) {
  return dynamic_cast<Shader*>(cache.getShader(name));
}

}  // namespace

OverlayRenderer::OverlayRenderer(DX9Device& dx, const std::string& fontFolder)
    : dx(dx),
      device(dx.device),
      resourceCache(*dx.resourceCache),
      shapeMeshes(*dx.shapeMeshes),
      report([](std::string_view text) { os::debugOutput(text); }) {
  textVertexShader = fetch<DX9VertexShader>(resourceCache, "dx9text.vs");
  textPixelShader = fetch<DX9PixelShader>(resourceCache, "dx9text.ps");
  // Holds kMaxGlyphs instances of 32 bytes, 8192 x 32 = 262144 bytes; dynamic and write-only in
  // the default pool, so every text draw can lock it with D3DLOCK_DISCARD.
  instanceBuffer =
      resourceCache.createVertexBuffer(kInstanceBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
  quadMesh = shapeMeshes.get(ShapeType::ShapeQuad2D);
  // Index i reads fontFolder + kFontNames[i] with ".fnt" for the metrics and ".dds" for the page;
  // with the default folder, index 0 gives "./assets/font/terminal8.fnt" and
  // "./assets/font/terminal8.dds".
  for (int i = 0; i < kFontCount; ++i) {
    const std::string base = fontFolder + kFontNames[i];
    fonts[i].load(base + ".fnt");
    fontTextures[i] = resourceCache.loadTexture(base + ".dds");
  }
}

void OverlayRenderer::sayOnce(Fault fault, const std::string& text) {
  // The flag is set before the report, so a fault is marked even when no report function is set,
  // and a repeat of it writes nothing.
  if (said[fault]) return;
  said[fault] = true;
  if (report) report("Overlay: " + text + " (said once)\n");
}

bool OverlayRenderer::addText(TextRequest request) {
  const int32_t colour = (int32_t)request.colour;
  // Both values later index fixed tables (fonts and ColorTable), so they are checked here; a
  // refused request does not count toward filedText.
  if (request.font < 0 || request.font >= kFontCount || colour < 0 || colour >= kColorCount) {
    sayOnce(BadRequest, "a request named font " + std::to_string(request.font) + " and colour " +
                            std::to_string(colour) + ", outside the font and colour tables; it is not drawn");
    return false;
  }
  // Text is spread over many font and colour queues, so filedText counts all of it together: with
  // 4096 text requests filed, the next is refused.
  if (!roomAfter(filedText)) return false;
  ++filedText;
  // The std::map keyed by colour is what makes a font's queues draw in ascending colour order.
  textQueues[request.font][request.colour].push_back(std::move(request));
  return true;
}

bool OverlayRenderer::roomAfter(size_t filed) {
  // True while fewer than kMaxRequests are filed, so a list never holds more than 4096.
  if (filed < kMaxRequests) return true;
  sayOnce(RequestLimit, "more than " + std::to_string(kMaxRequests) +
                            " requests of one kind were filed between two passes; the rest are dropped");
  return false;
}

bool OverlayRenderer::addScreenQuad(const ScreenQuad& quad) {
  if (!roomAfter(screenQuads.size())) return false;
  screenQuads.push_back(quad);
  return true;
}

bool OverlayRenderer::addSprite(const OverlaySprite& sprite) {
  if (!roomAfter(sprites.size())) return false;
  sprites.push_back(sprite);
  return true;
}

void OverlayRenderer::backBufferSize(float& width, float& height) {
  // Read from the current render target at each pass, so a resized back buffer is used at once.
  DX9RenderTarget* target = dx.getRenderTarget();
  width = (float)target->width;
  height = (float)target->height;
}

void OverlayRenderer::set2DStates() {
  // Linear filtering on stage 0; no depth test or write, so the overlay lies over the scene; no
  // culling, so the quad's winding does not matter; ordinary alpha blending.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

// Indices, stream 0 and the vertex declaration of the 2D quad.
void OverlayRenderer::bindQuad() {
  device->SetIndices(quadMesh->indexBuffer->object());
  device->SetStreamSource(0, quadMesh->vertexBuffer->object(), 0, sizeof(QuadVertex));
  device->SetVertexDeclaration(quadMesh->declaration);
}

void OverlayRenderer::drawScreenQuads() {
  // Fetched on the first pass, whether or not it draws, and kept.
  if (!screenQuadVertexShader) {
    screenQuadVertexShader = fetch<DX9VertexShader>(resourceCache, "dx9screenquad.vs");
    screenQuadPixelShader = fetch<DX9PixelShader>(resourceCache, "dx9screenquad.ps");
  }
  if (screenQuads.empty()) return;
  float width, height;
  backBufferSize(width, height);
  device->SetVertexShader(screenQuadVertexShader->shader);
  device->SetPixelShader(screenQuadPixelShader->shader);
  bindQuad();
  for (const ScreenQuad& q : screenQuads) {
    // Pixels to clip space, y flipped: on an 800 x 600 buffer, centre (400, 0) gives x 0, y 1, and
    // a 200-pixel width gives 200 / 400 = 0.5.
    const float placement[4] = {2 * q.centreX / width - 1, 1 - 2 * q.centreY / height, q.width / (width / 2),
                                q.height / (height / 2)};
    // Black, faded by the quad's alpha, in pixel register c0.
    const float colour[4] = {0, 0, 0, q.alpha};
    device->SetVertexShaderConstantF(0, placement, 1);
    device->SetPixelShaderConstantF(0, colour, 1);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quadMesh->vertexCount, 0, quadMesh->triangleCount);
  }
}

void OverlayRenderer::drawSprites() {
  if (!spriteVertexShader) {
    spriteVertexShader = fetch<DX9VertexShader>(resourceCache, "dx9uielement.vs");
    spritePixelShader = fetch<DX9PixelShader>(resourceCache, "dx9uielement.ps");
  }
  if (sprites.empty()) return;
  device->SetVertexShader(spriteVertexShader->shader);
  device->SetPixelShader(spritePixelShader->shader);
  bindQuad();
  for (const OverlaySprite& s : sprites) {
    device->SetTexture(0, s.texture ? s.texture->object() : nullptr);
    // Screen units to clip space: x 0.5 gives 0, y 0 gives 1, width 0.25 gives 0.5.
    const float placement[4] = {2 * s.x - 1, 1 - 2 * s.y, 2 * s.width, 2 * s.height};
    const float fade[4] = {0, 0, 0, s.alpha};
    device->SetVertexShaderConstantF(0, placement, 1);
    device->SetPixelShaderConstantF(0, fade, 1);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quadMesh->vertexCount, 0, quadMesh->triangleCount);
  }
}

void OverlayRenderer::setTextShaders() {
  device->SetVertexShader(textVertexShader->shader);
  device->SetPixelShader(textPixelShader->shader);
  // Only the declaration is set here; drawGlyphInstances binds both streams and the indices at
  // each draw.
  device->SetVertexDeclaration(VertexP2T2Instanced);
}

void OverlayRenderer::drawText() {
  float width = 0, height = 0;
  // The buffer size is read only once a request is found, so a frame without text does not read
  // the render target.
  bool sized = false;
  for (int f = 0; f < kFontCount; ++f) {
    for (const auto& [colour, requests] : textQueues[f]) {
      // Requests filed around addText are skipped rather than read outside the tables.
      if ((int)colour < 0 || (int)colour >= kColorCount) continue;
      for (const TextRequest& r : requests) {
        // The metrics come from the request's own font, which is checked again because it indexes
        // fonts, while the page texture comes from the queue's index f.
        if (r.font < 0 || r.font >= kFontCount) continue;
        if (!sized) {
          backBufferSize(width, height);
          sized = true;
        }
        const Font& font = fonts[r.font];
        if (!font.hasPage()) continue;  // nothing to sample: its text draws nothing
        IDirect3DVertexBuffer9* buffer = instanceBuffer->object();
        void* data = nullptr;
        // Each request discards the buffer's contents; a missing buffer or a failed lock skips
        // only this request.
        if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) continue;
        // layoutText writes at most kMaxGlyphs and answers the full count, so wanted can exceed
        // the buffer.
        const size_t wanted = layoutText(r, font, width, height, static_cast<GlyphInstance*>(data), kMaxGlyphs);
        buffer->Unlock();
        // The colour goes in pixel register c0 and the outline switch in x of c1, both kept for
        // any further rounds in drawRest.
        device->SetPixelShaderConstantF(0, ColorTable[(int)colour], 1);
        textConstants[0] = r.outline ? 1.0f : 0.0f;
        device->SetPixelShaderConstantF(1, textConstants, 1);
        device->SetTexture(0, fontTextures[f] ? fontTextures[f]->object() : nullptr);
        drawGlyphInstances((uint32_t)std::min<size_t>(wanted, kMaxGlyphs));
        // A text of 20000 glyphs draws 8192 here, then 8192 and 3616 in drawRest.
        if (wanted > kMaxGlyphs) drawRest(r, font, width, height, wanted);
      }
    }
  }
}

// A text longer than the buffer: the layout is run again in full, off the
// buffer, and what the first draw left goes in further rounds of a full
// buffer each, in the text's order. The common, short text is laid out
// straight into the locked buffer and never copied.
void OverlayRenderer::drawRest(const TextRequest& r, const Font& font, float width, float height, size_t wanted) {
  // The full layout goes into a vector of wanted instances; each round copies the next kMaxGlyphs
  // of it, starting at 8192, and a failed lock ends the rest of the text.
  std::vector<GlyphInstance> all(wanted);
  layoutText(r, font, width, height, all.data(), all.size());
  IDirect3DVertexBuffer9* buffer = instanceBuffer->object();
  for (size_t first = kMaxGlyphs; first < wanted; first += kMaxGlyphs) {
    const size_t count = std::min<size_t>(wanted - first, kMaxGlyphs);
    void* data = nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) break;
    std::memcpy(data, all.data() + first, count * sizeof(GlyphInstance));
    buffer->Unlock();
    drawGlyphInstances((uint32_t)count);
  }
}

void OverlayRenderer::drawGlyphInstances(uint32_t count) {
  // With no glyphs there is nothing to draw, so no stream frequencies are set.
  if (count == 0) return;
  // Stream 0 repeats the quad's indexed vertices count times and stream 1 steps one instance per
  // repeat; the streams are bound here because other draws rebind stream 0.
  device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | count);
  device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
  device->SetIndices(quadMesh->indexBuffer->object());
  device->SetStreamSource(0, quadMesh->vertexBuffer->object(), 0, sizeof(QuadVertex));
  device->SetStreamSource(1, instanceBuffer->object(), 0, sizeof(GlyphInstance));
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quadMesh->vertexCount, 0, quadMesh->triangleCount);
  // Both frequencies are put back to 1 so later draws without instancing read their streams
  // normally.
  device->SetStreamSourceFreq(0, 1);
  device->SetStreamSourceFreq(1, 1);
}

void OverlayRenderer::clearRequests() {
  // filedText is reset with the lists so the limit counts anew each pass; the said flags are not,
  // so each fault line is written once in the renderer's life.
  for (auto& queue : textQueues) queue.clear();
  screenQuads.clear();
  sprites.clear();
  filedText = 0;
}

float OverlayRenderer::textWidth(std::string_view text, int font) const {
  // A font outside the table measures 0 rather than reading past fonts.
  if (font < 0 || font >= kFontCount) return 0;
  return Thornwick::textWidth(text, fonts[font]);
}

}  // namespace Thornwick
