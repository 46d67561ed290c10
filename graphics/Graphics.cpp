#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ConVars.h"
#include "core/Core.h"
#include "core/EventHandler.h"
#include "core/RawStore.h"
#include "core/Timer.h"
#include "graphics/Camera.h"
#include "graphics/DX9DebugLine.h"
#include "graphics/DX9Device.h"
#include "graphics/DX9Shader.h"
#include "graphics/OverlayRenderer.h"
#include "graphics/ShapeMeshes.h"
#include "graphics/gfxModel.h"
#include "graphics/gfxShape.h"
#include "objects/Object.h"
#include "platform/gpu/Gpu.h"

namespace Thornwick {

Graphics* Graphics::instance = nullptr;

namespace {

template <class Shader>
Shader* fetch(DX9ResourceCache& cache, const char* name) {
  return dynamic_cast<Shader*>(cache.getShader(name));
}

Matrix4 transposed(const Matrix4& m) {
  Matrix4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out(c, r) = m(r, c);
  return out;
}

IDirect3DBaseTexture9* objectOf(const TextureRef& texture) { return texture ? texture->object() : nullptr; }

// A fatal error ends the program with the device still up, and the core shuts
// the layers down only after every static object has gone, the GPU layer's
// among them. This runs before those go (it is registered after the first
// device exists) and lets the device go while it still can. It follows the
// device's owner from the moment the device is made, not `instance`, which
// is set only once the whole system is built: the stores built in between
// load shaders, and a missing one ends the program from there.
Graphics* deviceOwner = nullptr;

void releaseAtExit() {
  if (deviceOwner) deviceOwner->shutdown();
}

}  // namespace

Graphics::Graphics(const Graphics& other)
    : ISystem(other), IListener(other), DevConsoleHost(), name(other.name), loadCountdown(other.loadCountdown),
      windowSource(other.windowSource) {}

Graphics::~Graphics() { release(); }

std::string Graphics::getName() { return name; }

void Graphics::init() {
  EventHandler& events = gEngine->eventHandler;
  bool registered = false;
  for (const char* message : {"GFX_TOGGLE_FULLSCREEN", "GFX_DEBUG_LINE", "GFX_SHAPE", "LoadReady", "cam_zoom",
                              "cam_rot", "cam_pan", "gfx_addparticle", "Vibration"}) {
    if (!registered) events.registerListener(*this);
    registered = true;
    events.subscribe(handle, message);
  }
  loadCountdown = -1;
  createDevice(windowSource ? *windowSource : nullptr, direct3dSource);
}

void Graphics::createDevice(HWND window, std::function<IDirect3D9*(UINT)> createDirect3D,
                            DX9DeviceWindow* windowCalls) {
  device = createDirect3D ? new DX9Device(std::move(createDirect3D), windowCalls) : new DX9Device();
  deviceOwner = this;
  device->init(window);
  static const bool releasedAtExit = std::atexit(releaseAtExit) == 0;
  (void)releasedAtExit;
  camera = new Camera;
  debugLines = new DX9DebugLine(*device);
  overlay = new OverlayRenderer(*device);
  console = new DevConsole(*this);
  for (int i = 0; i < 4; ++i) ambient[i] = scene.ambient[i];
  resourceCache = device->resourceCache;
  setProjection(1.7777778f, 0.95f);
  updateMatrices();
  meshManager = new MeshManager(device, &scene);
  instance = this;
  bindScript();
  // Full screen at the desktop size to begin with.
  device->fullscreen = !device->fullscreen;
  device->setDisplayMode(0, 0);

  DX9ResourceCache& cache = *resourceCache;
  skyboxPixelShader = fetch<DX9PixelShader>(cache, "dx9skybox.ps");
  skyboxVertexShader = fetch<DX9VertexShader>(cache, "dx9skybox.vs");
  skyboxMesh = device->shapeMeshes ? device->shapeMeshes->get(ShapeType::ShapeSkybox) : nullptr;
  skyboxTexture = cache.loadCubeTexture("./assets/texture/skybox_sunset.dds");
  shapePixelShader = fetch<DX9PixelShader>(cache, "dx9billboardedquad.ps");
  shapeVertexShader = fetch<DX9VertexShader>(cache, "dx9billboardedquad.vs");
  blueTexture = cache.loadTexture("./assets/texture/blue.jpg");
  redTexture = cache.loadTexture("./assets/texture/red.jpg");
  particlePixelShader = fetch<DX9PixelShader>(cache, "dx9particle.ps");
  particleVertexShader = fetch<DX9VertexShader>(cache, "dx9particle.vs");
  quadPixelShader = fetch<DX9PixelShader>(cache, "dx93dquad.ps");
  quadVertexShader = fetch<DX9VertexShader>(cache, "dx93dquad.vs");

  device->findDisplayModes();
  for (int i = 0; i < 4; ++i)
    if (device->modeFlags[i]) displayModes.emplace_back(kDisplayModeSizes[i].width, kDisplayModeSizes[i].height);

  // Billboards face the camera as it is when they are built.
  particleScene.view = [this]() -> const Matrix4& { return camera->getMatrix(); };
  particleManager = new ParticleManager(*device, &particleScene);
  lights.reserve(10);
  if (windowCalls) windowCalls->showCursor(false);
  else {
    WindowLayerCalls calls;
    calls.showCursor(false);
  }
  struct StartLight {
    int32_t type;
    Vec3 direction;
    float colour[4];
  };
  const StartLight startLights[] = {
      {2, {0, -1, 0}, {0.24f, 0, 0.52f, 1}},     {2, {0.4f, -0.4f, -0.2f}, {0.22f, 0.18f, 1, 1}},
      {2, {0, 0.9f, 0.1f}, {0.5f, 0.05f, 0.05f, 1}}, {0, {0.5f, 0.5f, 0.5f}, {1, 0.12f, 0, 1}},
      {0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.06f, 0, 0.5f}}, {0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.06f, 0, 0.5f}},
      {0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.06f, 0, 0.5f}}, {0, {0.5f, 0.5f, 0.5f}, {0, 1, 0.92f, 1}},
  };
  for (const StartLight& s : startLights) {
    Light light;
    light.type = s.type;
    light.direction = s.direction;
    for (int i = 0; i < 4; ++i) light.colour[i] = s.colour[i];
    addLight(light);
  }
}

void Graphics::addLight(const Light& light) {
  lights.push_back(light);
  lightPositions.push_back(light.position);
  lightDirections.push_back(light.direction);
  lightTypes.push_back(light.type);
  lightColours.push_back({light.colour[0], light.colour[1], light.colour[2], light.colour[3]});
}

void Graphics::updateLights() {
  for (size_t i = 0; i < lights.size(); ++i) {
    const Vec3& p = lights[i].position;
    const Vec3& d = lights[i].direction;
    const Matrix4& v = camera->getMatrix();
    lightPositions[i] = {v(0, 0) * p.x + v(0, 1) * p.y + v(0, 2) * p.z + v(0, 3),
                         v(1, 0) * p.x + v(1, 1) * p.y + v(1, 2) * p.z + v(1, 3),
                         v(2, 0) * p.x + v(2, 1) * p.y + v(2, 2) * p.z + v(2, 3)};
    lightDirections[i] = {v(0, 0) * d.x + v(0, 1) * d.y + v(0, 2) * d.z, v(1, 0) * d.x + v(1, 1) * d.y + v(1, 2) * d.z,
                          v(2, 0) * d.x + v(2, 1) * d.y + v(2, 2) * d.z};
  }
  lightCount = static_cast<int32_t>(lights.size());
  // The mesh pass reads them from the scene record; it takes eight at most.
  const int n = std::min<int>(lightCount, MeshScene::kLights);
  for (int i = 0; i < n; ++i) {
    scene.lightPositions[i] = lightPositions[i];
    scene.lightDirections[i] = lightDirections[i];
    scene.lightTypes[i] = lightTypes[i];
    for (int c = 0; c < 4; ++c) scene.lightColours[i][c] = lightColours[i][c];
  }
  scene.lightCount = n;
}

void Graphics::setProjection(float aspect, float fov) {
  projection = Matrix4{};
  const float t = std::tan(fov);
  projection.m[0] = 1.0f / t;
  projection.m[5] = aspect / t;
  projection.m[10] = -1.0004f;
  projection.m[11] = -20.004f;
  projection.m[14] = -1.0f;
}

void Graphics::updateMatrices() {
  if (camera) view = camera->getMatrix();
  const float width = static_cast<float>(backBufferWidth());
  const float height = static_cast<float>(backBufferHeight());
  setProjection(height > 0 ? width / height : 1.7777778f, fov.getFloat());
  matrix4Multiply(viewProjection, projection, view);
  viewT = transposed(view);
  projectionT = transposed(projection);
  viewProjectionT = transposed(viewProjection);
}

uint32_t Graphics::backBufferWidth() { return device ? device->presentParams.BackBufferWidth : 0; }
uint32_t Graphics::backBufferHeight() { return device ? device->presentParams.BackBufferHeight : 0; }
OverlayRenderer& Graphics::overlayRenderer() { return *overlay; }

void Graphics::update() {
  if (!beginFrame()) return;
  clearTarget();
  drawScene();
  draw2D();
  endFrame();
}

bool Graphics::beginFrame() {
  if (!device || device->checkLost()) return false;
  updateMatrices();
  frameTime = averagedFrameTime();
  scene.frameTime = frameTime;
  particleScene.frameTime = frameTime;
  camera->dt = frameTime;
  camera->updateManual();
  console->draw(frameTime);
  if (!gEngine->gamePaused) {
    updateGraphicsComponents();
    particleManager->update();
    updateLights();
  }
  return true;
}

void Graphics::clearTarget() {
  renderTarget = device->getRenderTarget();
  device->currentTarget = renderTarget;
  IDirect3DDevice9* d3d = device->device;
  d3d->SetRenderTarget(0, renderTarget->surface);
  d3d->Clear(0, nullptr, renderTarget->clearFlags, renderTarget->clearColour, renderTarget->clearDepth,
             renderTarget->clearStencil);
}

void Graphics::endFrame() {
  device->present();
  frameShapes.clear();
  debugLines->clear();
}

void Graphics::drawScene() {
  IDirect3DDevice9* d3d = device->device;
  d3d->BeginScene();
  if (loadCountdown != 0) {
    // Idle at -1 until "LoadReady": counting on down would run into the
    // type's end after 2^31 frames.
    if (loadCountdown > 0) --loadCountdown;
    if (loadCountdown == 0) {
      gEngine->eventHandler.send("LoadUI", 0);
      gEngine->eventHandler.send("LoadObjectLibrary", 0);
    }
  } else {
    clearUnderOpaqueSprites();
    drawSkybox();
    drawOpaqueModels();
    drawTransparentModels();
    particleManager->draw(*device, projectionT);
    collectShapes();
  }
  drawShapes();
  d3d->EndScene();
}

// The 2D pass draws the sprites queued for it over the scene; where one is
// opaque (alpha at least 1, every texel of its texture opaque: the
// letterbox bars, a menu's backdrop), nothing of the scene shows. Depth is
// cleared to the near plane under it, so that the depth-tested passes shade
// nothing there; the sky, which is not depth-tested, is drawn all the same.
// Each rectangle keeps one pixel off every edge that lies on screen, where
// the sprite's own edge might fall a rounding either way.
void Graphics::clearUnderOpaqueSprites() {
  const int w = static_cast<int>(backBufferWidth()), h = static_cast<int>(backBufferHeight());
  std::vector<D3DRECT> rects;
  for (const OverlaySprite& s : overlay->sprites) {
    if (!(s.alpha >= 1.0f) || !s.texture || !gpu::isOpaque(s.texture->object())) continue;
    // Pixel centres from the first edge up to (not at) the second.
    auto span = [](float centre, float size, int pixels, LONG& from, LONG& to) {
      const double first = std::ceil((double(centre) - double(size) / 2) * pixels);
      const double last = std::ceil((double(centre) + double(size) / 2) * pixels);
      from = first <= 0 ? 0 : static_cast<LONG>(std::min<double>(first + 1, pixels));
      to = last >= pixels ? pixels : static_cast<LONG>(std::max<double>(last - 1, 0));
    };
    D3DRECT r;
    span(s.x, s.width, w, r.x1, r.x2);
    span(s.y, s.height, h, r.y1, r.y2);
    if (r.x2 > r.x1 && r.y2 > r.y1) rects.push_back(r);
  }
  if (!rects.empty())
    device->device->Clear(static_cast<DWORD>(rects.size()), rects.data(), D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
}

void Graphics::drawSkybox() {
  IDirect3DDevice9* d3d = device->device;
  d3d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d3d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The 2D pass leaves blending on; the sky covers what the last frame left.
  d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  if (!skyboxMesh || !skyboxPixelShader || !skyboxVertexShader) return;
  d3d->SetPixelShader(skyboxPixelShader->shader);
  d3d->SetVertexShader(skyboxVertexShader->shader);
  d3d->SetVertexShaderConstantF(0, viewProjectionT.m, 4);
  d3d->SetTexture(0, objectOf(skyboxTexture));
  d3d->SetStreamSource(0, skyboxMesh->vertexBuffer->object(), 0, sizeof(SkyVertex));
  d3d->SetIndices(skyboxMesh->indexBuffer->object());
  d3d->SetVertexDeclaration(skyboxMesh->declaration);
  d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, skyboxMesh->vertexCount, 0, skyboxMesh->triangleCount);
}

void Graphics::updateGraphicsComponents() {
  for (const auto& [id, model] : models) model->update(frameTime);
  for (const auto& [id, shape] : shapes) shape->syncTransform();
}

void Graphics::drawOpaqueModels() {
  for (const auto& [id, model] : models)
    if (model->mesh && !model->mesh->transparent) meshManager->drawMesh(*model->mesh, viewT, viewProjectionT);
}

// In map order. Sorting them by depth would need a sort position per model
// that nothing sets; with every key equal a stable sort keeps this order, and
// an unstable one would make overlapping transparent models flicker.
void Graphics::drawTransparentModels() {
  for (const auto& [id, model] : models)
    if (model->mesh && model->mesh->transparent) meshManager->drawMesh(*model->mesh, viewT, viewProjectionT);
}

void Graphics::collectShapes() {
  for (const auto& [id, shape] : shapes) frameShapes.push_back(shape->record);
}

void Graphics::drawShapes() {
  for (const ShapeDrawRecord& record : frameShapes) drawShape(record);
}

void Graphics::drawShape(const ShapeDrawRecord& record) {
  // Only meshes of the pass's stride: a Quad3D (which has no mesh), the 2D
  // quad and the sky are left out.
  const ShapeMesh* mesh = device->shapeMeshes ? device->shapeMeshes->forShapePass(record.type) : nullptr;
  if (!mesh || !shapePixelShader || !shapeVertexShader) return;
  IDirect3DDevice9* d3d = device->device;
  d3d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d3d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d3d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d3d->SetRenderState(D3DRS_FILLMODE, record.solid ? D3DFILL_SOLID : D3DFILL_WIREFRAME);
  d3d->SetPixelShader(shapePixelShader->shader);
  d3d->SetVertexShader(shapeVertexShader->shader);
  d3d->SetVertexShaderConstantF(4, viewT.m, 4);
  d3d->SetVertexShaderConstantF(8, viewProjectionT.m, 4);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  d3d->SetPixelShaderConstantF(0, grey, 1);
  d3d->SetTexture(0, objectOf(record.colour == Color::Blue ? blueTexture : redTexture));
  d3d->SetStreamSource(0, mesh->vertexBuffer->object(), 0, kShapePassStride);
  d3d->SetIndices(mesh->indexBuffer->object());
  d3d->SetVertexDeclaration(mesh->declaration);
  Matrix4 translation = Matrix4::identity(), scaling = Matrix4::identity(), world;
  translation(0, 3) = record.position.x;
  translation(1, 3) = record.position.y;
  translation(2, 3) = record.position.z;
  scaling(0, 0) = record.scale.x;
  scaling(1, 1) = record.scale.y;
  scaling(2, 2) = record.scale.z;
  matrix4Multiply(world, translation, record.rotation);
  matrix4Multiply(world, world, scaling);
  const Matrix4 worldT = transposed(world);
  d3d->SetVertexShaderConstantF(0, worldT.m, 4);
  d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->triangleCount);
}

void Graphics::draw2D() {
  IDirect3DDevice9* d3d = device->device;
  d3d->BeginScene();
  overlay->set2DStates();
  overlay->drawScreenQuads();
  overlay->drawSprites();
  overlay->setTextShaders();
  overlay->drawText();
  overlay->clearRequests();
  d3d->EndScene();
}

void Graphics::drawLine(const Vec3& from, const Vec3& to, int colour) { debugLines->addLine(from, to, colour); }

bool Graphics::hasResolution(int32_t width, int32_t height) const {
  for (const auto& mode : displayModes)
    if (mode.first == width && mode.second == height) return true;
  return false;
}

void Graphics::setResolution(int32_t width, int32_t height) {
  if (hasResolution(width, height)) device->setDisplayMode(width, height);
}

bool Graphics::handleMessage(const std::string& message, const RawStore& args, uint8_t, float) {
  if (message == "Vibration") {
    const float avg = args.getF("avg");
    args.getF("hf");
    args.getF("lf");
    if (avg != 0) camera->shake(avg, 0.2f);
    return false;
  }
  if (message == "GFX_TOGGLE_FULLSCREEN") {
    device->fullscreen = !device->fullscreen;
    device->setDisplayMode(0, 0);
    return true;
  }
  if (message == "LoadReady") {
    loadCountdown = 2;
    return true;
  }
  return false;
}

// The type ids are the classes' own, asked for here on first use; nothing
// asks for them earlier, so the factory's start-up hands them out in its
// order.
void Graphics::registerComponent(uint32_t typeId, Component* component) {
  if (!component) return;
  if (typeId == static_cast<uint32_t>(componentTypeId<gfxModel>())) {
    if (auto* model = dynamic_cast<gfxModel*>(component)) models[component->id] = model;
  } else if (typeId == static_cast<uint32_t>(componentTypeId<gfxShape>())) {
    if (auto* shape = dynamic_cast<gfxShape*>(component)) shapes[component->id] = shape;
  }
}

// Only the component filed under its id leaves: an entry of the same id
// that is another component stays.
void Graphics::unregisterComponent(uint32_t typeId, Component* component) {
  if (!component) return;
  if (typeId == static_cast<uint32_t>(componentTypeId<gfxModel>())) {
    auto it = models.find(component->id);
    if (it != models.end() && it->second == component) models.erase(it);
  } else if (typeId == static_cast<uint32_t>(componentTypeId<gfxShape>())) {
    auto it = shapes.find(component->id);
    if (it != shapes.end() && it->second == component) shapes.erase(it);
  }
}

Vec3 Graphics::getBoneWorldPos(const std::string& boneName) const {
  for (const auto& [id, model] : models) {
    if (!model->mesh || !model->mesh->controller || !model->mesh->controller->skeleton) continue;
    if (const Bone* bone = model->mesh->controller->skeleton->findBone(boneName)) return bone->worldPosition;
  }
  return {};
}

BoneHit Graphics::findBone(const std::string& boneName) {
  if (!instance) return {};
  for (const auto& [id, model] : instance->models) {
    if (!model->mesh || !model->mesh->controller || !model->mesh->controller->skeleton) continue;
    if (const Bone* bone = model->mesh->controller->skeleton->findBone(boneName))
      return {model->owner, &bone->worldPosition};
  }
  return {};
}

void Graphics::explosion(const Vec3& position) {
  if (particleManager) particleManager->spawnExplosion(position);
}

void Graphics::dust(const Vec3& position) {
  if (particleManager) particleManager->spawnDust(position);
}

Sparks* Graphics::spawnSparks(const Vec3& position, const Vec3& direction) {
  if (!instance || !instance->particleManager) return nullptr;
  return instance->particleManager->spawnSparks(position, direction);
}

BillBoard* Graphics::spawnBillboard(const std::string& file, const Vec3& position) {
  if (!instance || !instance->particleManager) return nullptr;
  return instance->particleManager->spawnBillboard(file, position);
}

void Graphics::rollModel(Object& object, float angle) {
  if (gfxModel* model = object.getComponent<gfxModel>()) model->Roll(angle);
}

void Graphics::pitchModel(Object& object, float angle) {
  if (gfxModel* model = object.getComponent<gfxModel>()) model->Pitch(angle);
}

void Graphics::yawModel(Object& object, float angle) {
  if (gfxModel* model = object.getComponent<gfxModel>()) model->Yaw(angle);
}

TextureRef Graphics::defaultMap(int index) {
  if (index < 0 || index >= 5 || !resourceCache) return nullptr;
  if (!defaultMaps[0]) {
    for (int i = 0; i < 5; ++i)
      defaultMaps[i] = resourceCache->loadTexture(std::string("./assets/texture/default_") + kMapLetters[i] + ".dds");
  }
  return defaultMaps[index];
}

void Graphics::shutdown() {
  if (device) device->shutdown();
  release();
}

void Graphics::release() {
  // Components that outlive the system (the factory goes first in the game)
  // no longer reach it.
  models.clear();
  shapes.clear();
  if (particleManager) particleManager->clear();
  delete particleManager;
  particleManager = nullptr;
  delete meshManager;
  meshManager = nullptr;
  delete console;
  console = nullptr;
  delete overlay;
  overlay = nullptr;
  delete debugLines;
  debugLines = nullptr;
  for (TextureRef& map : defaultMaps) map.reset();
  delete camera;
  camera = nullptr;
  skyboxTexture.reset();
  blueTexture.reset();
  redTexture.reset();
  delete device;
  device = nullptr;
  resourceCache = nullptr;
  renderTarget = nullptr;
  if (instance == this) instance = nullptr;
  if (deviceOwner == this) deviceOwner = nullptr;
}

}  // namespace Thornwick
