#include "graphics/ParticleManager.h"

#include <algorithm>
#include <cstring>

#include "graphics/DX9Device.h"
#include "graphics/DX9Shader.h"
#include "graphics/DX9VertexDeclarations.h"
#include "platform/os/Debug.h"

namespace Thornwick {

ParticleManager::ParticleManager(DX9Device& device, const ParticleScene* scene)
    : report([](std::string_view text) { os::debugOutput(text); }), dx(device), scene(scene) {
  active.reserve(32);
  if (dx.device &&
      FAILED(dx.device->CreateVertexBuffer(kBufferBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertexBuffer,
                                           nullptr)))
    vertexBuffer = nullptr;
}

ParticleManager::~ParticleManager() { clear(); }

bool ParticleManager::owns(const ParticleSystem* system) const {
  auto same = [system](const std::unique_ptr<ParticleSystem>& held) { return held.get() == system; };
  return std::any_of(active.begin(), active.end(), same) || std::any_of(finished.begin(), finished.end(), same);
}

void ParticleManager::add(ParticleSystem* system) {
  if (!system || owns(system)) return;
  active.emplace_back(system);
}

void ParticleManager::update() {
  // The systems that ended at the last update go now: kept to the end of
  // the game, every blow's sparks and every mine's explosion of every fight
  // stayed in memory.
  finished.clear();
  std::vector<ParticleSystem*> done;
  for (auto& system : active)
    if (!system->update()) done.push_back(system.get());
  for (ParticleSystem* system : done) {
    auto at = std::find_if(active.begin(), active.end(), [system](auto& held) { return held.get() == system; });
    finished.push_back(std::move(*at));
    *at = std::move(active.back());
    active.pop_back();
  }
}

void ParticleManager::clear() {
  if (vertexBuffer) {
    vertexBuffer->Release();
    vertexBuffer = nullptr;
  }
  finished.clear();
}

void ParticleManager::draw(DX9Device& device, const Matrix4& projectionT) {
  IDirect3DDevice9* d = device.device;
  if (!d || !device.resourceCache) return;
  if (!vertexBuffer) {
    if (!saidNoBuffer && report) report("Particles: there is no vertex buffer; no particle is drawn (said once)\n");
    saidNoBuffer = true;
    return;
  }
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 1);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);

  std::stable_sort(active.begin(), active.end(),
                   [](const auto& a, const auto& b) { return a->viewPoint.z < b->viewPoint.z; });

  // The pair the graphics system loaded; the cache hands back the same ones.
  auto* vs = dynamic_cast<DX9VertexShader*>(device.resourceCache->getShader("dx9particle.vs"));
  auto* ps = dynamic_cast<DX9PixelShader*>(device.resourceCache->getShader("dx9particle.ps"));
  d->SetVertexShader(vs ? vs->shader : nullptr);
  d->SetPixelShader(ps ? ps->shader : nullptr);
  d->SetVertexDeclaration(VertexP3T2);
  d->SetVertexShaderConstantF(0, projectionT.m, 4);

  for (auto& system : active)
    if (system->active) drawSystem(d, *system);
}

void ParticleManager::drawSystem(IDirect3DDevice9* d, ParticleSystem& system) {
  // A system whose texture file is missing is drawn with stage 0 empty, as
  // Direct3D 9 samples it: opaque black squares, where the marker or the
  // effect should be, rather than nothing that would hide the missing file.
  d->SetTexture(0, system.texture ? system.texture->object() : nullptr);
  std::vector<ParticleQuad>& quads = system.quads;
  std::stable_sort(quads.begin(), quads.end(), [](const ParticleQuad& a, const ParticleQuad& b) {
    return a.corners[0].position.z < b.corners[0].position.z;
  });
  // More quads than the buffer holds go in rounds of a full buffer, in the
  // sorted order, so the farthest are still drawn first. A failed lock ends
  // the system's draw for this frame where it stands.
  static constexpr int kOrder[6] = {0, 1, 2, 1, 3, 2};  // TL BL TR, BL BR TR
  const size_t room = (size_t)std::clamp(maxParticles, 1, kMaxParticles);
  size_t first = 0;
  do {
    const size_t count = std::min(room, quads.size() - first);
    void* data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, (UINT)(count * 6 * kVertexBytes), &data, D3DLOCK_DISCARD)) || !data) return;
    auto* out = static_cast<ParticleVertex*>(data);
    for (size_t q = first; q < first + count; ++q)
      for (int corner : kOrder) *out++ = quads[q].corners[corner];
    vertexBuffer->Unlock();
    if (count == 0) return;
    d->SetStreamSource(0, vertexBuffer, 0, kVertexBytes);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, (UINT)(count * 2));
    first += count;
  } while (first < quads.size());
}

ParticleDesc ParticleManager::describe(const std::string& texture, const std::string& name, int32_t count,
                                       const Vec3& position) const {
  ParticleDesc desc;
  desc.device = &dx;
  desc.scene = scene;
  desc.texturePath = FilePath(texture);
  desc.name = name;
  desc.count = count;
  desc.position = position;
  return desc;
}

Explosion* ParticleManager::spawnExplosion(const Vec3& position) {
  auto* system = new Explosion(describe("./assets/texture/particle.png", "EXPLOSION", 1000, position));
  add(system);
  return system;
}

Dust* ParticleManager::spawnDust(const Vec3& position) {
  auto* system = new Dust(describe("./assets/texture/dust.png", "DUST", 1500, position));
  add(system);
  return system;
}

Sparks* ParticleManager::spawnSparks(const Vec3& position, const Vec3& direction) {
  auto* system = new Sparks(describe("./assets/texture/spark.png", "SPARKS", 250, position), direction);
  add(system);
  return system;
}

BillBoard* ParticleManager::spawnBillboard(const std::string& file, const Vec3& position) {
  auto* system = new BillBoard(describe("./assets/texture/" + file, "BILLBOARD", 1, position));
  add(system);
  return system;
}

}  // namespace Thornwick
