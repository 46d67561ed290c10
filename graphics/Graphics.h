#pragma once
// Graphics: the rendering system, third of the view layer. It owns the
// device on the main window and, through it, the resource cache and the
// shape meshes; the camera, the debug-line store, the 2D overlay, the
// developer console, the mesh manager, the particles and the lights. The
// drawable components (gfxModel, gfxShape) file themselves here when they
// attach. Once a frame it takes the camera's view, runs the camera, updates
// the console and (unless paused) the components, particles and lights,
// draws the 3D scene in fixed passes (sky, opaque models, transparent
// models, particles, shapes), then the 2D overlay, and presents.
// The first scene waits behind a load countdown the scripts start with
// "LoadReady"; two scene passes later it queues "LoadUI" and
// "LoadObjectLibrary" and the 3D passes run from the next frame on.
//
// What it keeps true:
// - `models` and `shapes` hold the attached components by component id, so
//   each frame visits them in the order they were made; a component leaves
//   its map when it detaches or goes.
// - A model without a mesh (its file did not load) is in `models` but no
//   pass, update or bone search touches a mesh for it.
// - The view drawn in a frame is the camera's view as the frame began: what
//   the camera script changes shows one frame later.
//
// The main window's handle is not known when the view layer builds the
// prototype, so the layer hands over where it will be: `setWindowSource`
// with the address of the window system's handle, read at init.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/DevConsole.h"
#include "core/IListener.h"
#include "core/ISystem.h"
#include "core/math/Matrix4.h"
#include "graphics/DX9ResourceCache.h"
#include "graphics/MeshManager.h"
#include "graphics/ParticleManager.h"
#include "objects/DataEnums.h"
#include "objects/Factory.h"
#include "platform/gpu/d3d9.h"

namespace Thornwick {

class Camera;
class Component;
class DX9Device;
class DX9DeviceWindow;
class DX9DebugLine;
class DX9PixelShader;
class DX9RenderTarget;
class DX9ResourceCache;
class DX9VertexShader;
class OverlayRenderer;
class MeshManager;
class gfxModel;
class gfxShape;
class BillBoard;
class Object;
class Sparks;
struct ShapeMesh;

// A shape to draw this frame, as the shape components hand it over.
struct ShapeDrawRecord {
  ShapeType type = ShapeType::ShapeCube;
  Color colour = Color::Red;
  bool solid = true;
  Vec3 position;
  Matrix4 rotation = Matrix4::identity();
  Vec3 scale{1, 1, 1};
};

struct Light {
  Vec3 position;  // world space
  int32_t type = 0;
  Vec3 direction;  // world space
  float colour[4] = {0, 0, 0, 0};
};

class Graphics : public ISystem, public IListener, public DevConsoleHost {
 public:
  Graphics() = default;
  // Copies the prototype the layer adds (nothing is built before init).
  Graphics(const Graphics& other);
  Graphics& operator=(const Graphics&) = delete;
  ~Graphics() override;

  void init() override;
  void shutdown() override;
  void update() override;
  std::string getName() override;
  void registerComponent(uint32_t typeId, Component* component) override;
  void unregisterComponent(uint32_t typeId, Component* component) override;

  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;

  OverlayRenderer& overlayRenderer() override;
  uint32_t backBufferWidth() override;
  uint32_t backBufferHeight() override;

  // Where the main window's handle will be at init (null: no window).
  void setWindowSource(const HWND* handle) { windowSource = handle; }
  // The Direct3D that init builds its device on, when set (tests and
  // benchmarks run the whole game on the headless or the null device);
  // unset, the platform's.
  static inline std::function<IDirect3D9*(UINT)> direct3dSource;
  // Builds the device on `window` (through `createDirect3D` when given one,
  // else the platform's Direct3D) and everything drawn with it.
  void createDevice(HWND window, std::function<IDirect3D9*(UINT)> createDirect3D = {},
                    DX9DeviceWindow* windowCalls = nullptr);

  // update's steps, in order (benchmarks time them one by one): the frame's
  // set-up and the updates of the camera, console, components, particles
  // and lights (false: the device is lost, the frame is skipped); the
  // render target and its clear; the 3D passes; the 2D pass; the present.
  bool beginFrame();
  void clearTarget();
  void endFrame();

  void setProjection(float aspect, float fov);
  void updateMatrices();
  void updateLights();
  void addLight(const Light& light);
  void drawScene();
  // Depth at the near plane where an opaque sprite of the coming 2D pass
  // will cover the scene.
  void clearUnderOpaqueSprites();
  void drawSkybox();
  void drawOpaqueModels();
  void drawTransparentModels();
  void collectShapes();
  void drawShapes();
  void drawShape(const ShapeDrawRecord& record);
  void draw2D();
  void drawLine(const Vec3& from, const Vec3& to, int colour);
  // Every model's update (frame step), then every shape's syncTransform.
  void updateGraphicsComponents();

  // The world position of the first bone of that exact name, searching the
  // models in map order and each skeleton in bone order, as the last draw
  // left it; (0, 0, 0) when no model has one.
  Vec3 getBoneWorldPos(const std::string& boneName) const;
  // The same search through `instance`: the bone's model's owner and the
  // bone's world position, which stays where it is while the mesh lives.
  // Both null when nothing matches. The factory's bone finder.
  static BoneHit findBone(const std::string& boneName);

  // The particle spawns of scripts and game code.
  void explosion(const Vec3& position);
  void dust(const Vec3& position);
  static Sparks* spawnSparks(const Vec3& position, const Vec3& direction);
  // `file` is a name under "./assets/texture/"; the caller keeps the result.
  static BillBoard* spawnBillboard(const std::string& file, const Vec3& position);

  // The object's model turns ("Roll", "Pitch", "Yaw" of the script class);
  // nothing for an object without one.
  void rollModel(Object& object, float angle);
  void pitchModel(Object& object, float angle);
  void yawModel(Object& object, float angle);

  // The shared map a model uses for a map letter it has no file for (d, n,
  // e, s, a: 0 to 4): "./assets/texture/default_<letter>.dds", all five
  // loaded the first time any model asks and kept until shut-down.
  TextureRef defaultMap(int index);
  static constexpr const char* kMapLetters[5] = {"d", "n", "e", "s", "a"};
  bool hasResolution(int32_t width, int32_t height) const;
  // Binds the script class "Graphics" and sets "gGraphics" to this system.
  void bindScript();
  void setResolution(int32_t width, int32_t height);

  static Graphics* instance;

  MeshManager* meshManager = nullptr;
  MeshScene scene;  // lights, ambient and frame time, read by the mesh pass
  Matrix4 projectionT = Matrix4::identity(), viewT = Matrix4::identity(), viewProjectionT = Matrix4::identity();
  float frameTime = 0;
  std::string name = "Graphics";
  Matrix4 projection = Matrix4::identity(), view = Matrix4::identity(), viewProjection = Matrix4::identity();
  DevConsole* console = nullptr;
  OverlayRenderer* overlay = nullptr;
  Camera* camera = nullptr;
  DX9DebugLine* debugLines = nullptr;
  DX9Device* device = nullptr;
  DX9ResourceCache* resourceCache = nullptr;
  DX9RenderTarget* renderTarget = nullptr;
  std::vector<ShapeDrawRecord> frameShapes;
  std::map<uint32_t, gfxModel*> models;  // by component id
  std::map<uint32_t, gfxShape*> shapes;  // by component id
  DX9PixelShader* skyboxPixelShader = nullptr;
  DX9VertexShader* skyboxVertexShader = nullptr;
  const ShapeMesh* skyboxMesh = nullptr;
  TextureRef skyboxTexture;
  DX9PixelShader* shapePixelShader = nullptr;
  DX9VertexShader* shapeVertexShader = nullptr;
  TextureRef blueTexture, redTexture;
  DX9PixelShader* particlePixelShader = nullptr;
  DX9VertexShader* particleVertexShader = nullptr;
  DX9PixelShader* quadPixelShader = nullptr;
  DX9VertexShader* quadVertexShader = nullptr;
  std::vector<std::pair<int32_t, int32_t>> displayModes;
  int32_t loadCountdown = -1;
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  ParticleScene particleScene;  // frame time and view, read by the particles
  ParticleManager* particleManager = nullptr;
  std::vector<Light> lights;
  std::vector<Vec3> lightPositions, lightDirections;
  std::vector<int32_t> lightTypes;
  std::vector<std::array<float, 4>> lightColours;
  int32_t lightCount = 0;
  TextureRef defaultMaps[5];

 private:
  void release();
  const HWND* windowSource = nullptr;
};

}  // namespace Thornwick
