// The shipped game's arena, frame by frame: CPU time per frame by system on
// the headless GL device (Mesa's llvmpipe drawing on the calling thread, as
// LP_NUM_THREADS=0 has it) at true back-buffer sizes, for the fight (the
// player in control, no bars) and for a cut-scene (the fight's intro, its
// letterbox bars in), and on the null device (which draws nothing: the
// engine's own work). Between any two game frames the same frame is drawn
// again by a minimal reference scene of the bench's own: the same meshes in
// the same order with the same states (the sky's cube, then the models),
// each with one texture (the sky's, the models' diffuse maps) and no
// lighting, without particles or overlay; so the ratio game / reference is
// measured under the same load. Last, what an extra drawn object costs: the fight
// with 100, 200 and 400 more small models, on a back buffer of 160x90 so
// that the cost is the draws' own.
//
// Each size runs in a program of its own (a run starts and stops the
// program's one core, and the core opens its script machine before main),
// started in a scratch copy of the assets found beside the checkout, so the
// bench runs from any folder. Nobody plays: the fight runs on its own.
//
//   arena_bench                  1280x720, 1920x1080, null, extras, null-extras
//   arena_bench 1920x1080 null   any sizes; "null" the null device; "extras"
//                                and "null-extras" the extra models on each
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Core.h"
#include "core/DevConsole.h"
#include "core/GameLayer.h"
#include "core/ILayer.h"
#include "core/ISystem.h"
#include "core/RawStore.h"
#include "core/Timer.h"
#include "core/ViewLayer.h"
#include "game/BossFight.h"
#include "graphics/DX9Device.h"
#include "graphics/DX9Shader.h"
#include "graphics/Graphics.h"
#include "graphics/MeshManager.h"
#include "objects/Factory.h"
#include "objects/Level.h"
#include "objects/Object.h"
#include "platform/gpu/Gpu.h"
#include "ui/UserInterface.h"

using namespace Thornwick;

namespace {

constexpr int kWarmFrames = 60;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds by what was timed, in first-seen order, for one measured stretch.
struct Tally {
  std::map<std::string, double> spent;
  std::vector<std::string> order;
  double frames = 0, whole = 0, reference = 0;
  void add(const std::string& what, double seconds) {
    if (!spent.count(what)) order.push_back(what);
    spent[what] += seconds;
  }
  double perFrame(const std::string& what) const {
    auto it = spent.find(what);
    return it == spent.end() ? 0 : it->second / frames * 1e6;
  }
};

const char* const kSubmission = "graphics: 3D drawing submission";

// Graphics::update, step by step.
void timedGraphicsUpdate(Graphics& g, Tally& tally) {
  double t = threadSeconds();
  if (!g.beginFrame()) return;
  double now = threadSeconds();
  tally.add("graphics: models, particles, camera", now - t);
  t = now;
  g.clearTarget();
  g.drawScene();
  now = threadSeconds();
  tally.add(kSubmission, now - t);
  t = now;
  g.draw2D();
  now = threadSeconds();
  tally.add("graphics: 2D overlay (menus, HUD, console)", now - t);
  t = now;
  g.endFrame();
  tally.add("graphics: present (GL draws the frame here)", threadSeconds() - t);
}

// Core::step with every part timed; the systems by name ("Factory" runs the
// objects' script updates, the fight among them).
void timedStep(Core& core, Tally& tally) {
  ++core.frameCount;
  core.frameNumber = static_cast<uint32_t>(core.frameCount);
  double t = threadSeconds();
  core.eventHandler.update();
  double now = threadSeconds();
  tally.add("router (messages and their handlers)", now - t);
  t = now;
  core.taskManager.dispatchTasks();
  for (ILayer* layer : core.layerManager.layers) {
    for (ISystem* system : layer->systems) {
      if (Graphics* g = dynamic_cast<Graphics*>(system)) {
        timedGraphicsUpdate(*g, tally);
        t = threadSeconds();
        continue;
      }
      system->update();
      now = threadSeconds();
      std::string name = system->getName();
      if (dynamic_cast<Factory*>(system)) name += " (objects' scripts, the fight)";
      tally.add(name, now - t);
      t = now;
    }
  }
}

// The reference scene's shaders: the mesh pass's constants as the game's
// shaders take them, the diffuse map on stage 0, nothing else.
const char* const kReferencePixel = R"(
sampler2D diffuseMap : register(s0);
struct VOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
float4 main(VOut i) : COLOR0 { return tex2D(diffuseMap, i.uv); }
)";
const char* const kReferenceVertex = R"(
float4x4 world : register(c0);
float4x4 viewProjection : register(c8);
struct VIn { float3 pos : POSITION; float2 uv : TEXCOORD0; };
struct VOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VOut main(VIn i) {
  VOut o;
  o.pos = mul(viewProjection, mul(world, float4(i.pos, 1.0)));
  o.uv = i.uv;
  return o;
}
)";
const char* const kReferenceSkinned = R"(
float4x4 world : register(c0);
float4x4 viewProjection : register(c8);
float4 boneRows[243] : register(c12);
struct VIn { float3 pos : POSITION; float2 uv : TEXCOORD0; float4 bones : BLENDINDICES; float4 weights : BLENDWEIGHT; };
struct VOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VOut main(VIn i) {
  float4 p = float4(i.pos, 1.0);
  float3 pos = float3(0.0, 0.0, 0.0);
  for (int k = 0; k < 4; ++k) {
    int r = (int)i.bones[k] * 3;
    pos += i.weights[k] * float3(dot(boneRows[r], p), dot(boneRows[r + 1], p), dot(boneRows[r + 2], p));
  }
  VOut o;
  o.pos = mul(viewProjection, mul(world, float4(pos, 1.0)));
  o.uv = i.uv;
  return o;
}
)";

struct Reference {
  DX9PixelShader* pixel = nullptr;
  DX9VertexShader* vertex = nullptr;
  DX9VertexShader* skinned = nullptr;

  bool load(DX9ResourceCache& cache) {
    pixel = dynamic_cast<DX9PixelShader*>(cache.getShader("bench_reference.ps"));
    vertex = dynamic_cast<DX9VertexShader*>(cache.getShader("bench_reference.vs"));
    skinned = dynamic_cast<DX9VertexShader*>(cache.getShader("bench_reference_skinned.vs"));
    return pixel && vertex && skinned && pixel->shader && vertex->shader && skinned->shader;
  }

  // The frame the game just drew, again: the same clear, the sky (its
  // shaders are as minimal as these), the models of the opaque and
  // transparent passes in their order, the present.
  double draw(Graphics& g) {
    MeshManager& m = *g.meshManager;
    DX9PixelShader* pixels[3] = {m.skinnedPixelShader, m.staticPixelShader, m.simplePixelShader};
    DX9VertexShader* vertices[3] = {m.skinnedVertexShader, m.staticVertexShader, m.simpleVertexShader};
    m.skinnedPixelShader = m.staticPixelShader = m.simplePixelShader = pixel;
    m.skinnedVertexShader = skinned;
    m.staticVertexShader = m.simpleVertexShader = vertex;
    const double start = threadSeconds();
    g.clearTarget();
    IDirect3DDevice9* d3d = g.device->device;
    d3d->BeginScene();
    g.drawSkybox();
    g.drawOpaqueModels();
    g.drawTransparentModels();
    d3d->EndScene();
    g.device->present();
    const double spent = threadSeconds() - start;
    m.skinnedPixelShader = pixels[0], m.staticPixelShader = pixels[1], m.simplePixelShader = pixels[2];
    m.skinnedVertexShader = vertices[0], m.staticVertexShader = vertices[1], m.simpleVertexShader = vertices[2];
    return spent;
  }
};

std::string menu() { return UserInterface::instance ? UserInterface::instance->currentName : std::string(); }

bool inArena() {
  Factory* f = Factory::instance;
  return f && f->currentLevel >= 0 && f->levels[f->currentLevel]->name == "arena" && menu().empty();
}

// Game frames, each followed (on the GL device) by the reference's.
Tally measure(Core& core, Reference* reference, int frames) {
  Tally tally;
  tally.frames = frames;
  for (int i = 0; i < frames; ++i) {
    const double start = threadSeconds();
    timedStep(core, tally);
    tally.whole += threadSeconds() - start;
    if (reference) tally.reference += reference->draw(*Graphics::instance);
  }
  return tally;
}

void printTables(const std::string& title, const std::vector<std::pair<std::string, Tally>>& columns,
                 bool withReference) {
  std::printf("\n%s: CPU time per frame, microseconds\n", title.c_str());
  std::printf("  %-45s", "");
  for (const auto& [name, tally] : columns) std::printf(" %12s", name.c_str());
  std::printf("\n");
  for (const std::string& what : columns.front().second.order) {
    std::printf("  %-45s", what.c_str());
    for (const auto& [name, tally] : columns) std::printf(" %12.1f", tally.perFrame(what));
    std::printf("\n");
  }
  std::printf("  %-45s", "the whole frame");
  for (const auto& [name, tally] : columns) std::printf(" %12.1f", tally.whole / tally.frames * 1e6);
  std::printf("\n");
  if (!withReference) return;
  std::printf("  %-45s", "reference (sky and models, one texture, unlit)");
  for (const auto& [name, tally] : columns) std::printf(" %12.1f", tally.reference / tally.frames * 1e6);
  std::printf("\n  %-45s", "game / reference");
  for (const auto& [name, tally] : columns) std::printf(" %12.2f", tally.whole / tally.reference);
  std::printf("\n");
}

// Small models on the arena's floor, in rows across the view.
void addModels(int count) {
  for (int i = 0; i < count; ++i) {
    Object* model = Factory::instance->createFromArchetype("launcher");
    if (!model) return;
    Factory::instance->initObject(*model);
    model->setPosition({-450.0f + 45.0f * float(i % 21), 2.0f, -300.0f + 30.0f * float(i / 21 % 20)});
  }
}

int run(const std::string& device, UINT width, UINT height, bool extras) {
  setenv("LP_NUM_THREADS", "0", 0);
  const bool gl = device != "null";
  if (gl)
    Graphics::direct3dSource = [=](UINT) { return gpu::createHeadlessDirect3D9(width, height); };
  else
    Graphics::direct3dSource = [](UINT) { return gpu::createNullDirect3D9(); };
  Core& core = Core::instance();
  RawStore args;
  args.setI("instance", 0);
  args.setI("prev_instance", 0);
  args.setT("cmd_line", "");
  args.setI("cmd_show", 0);
  ViewLayer(args).addToCore(core.layerManager);
  GameLayer().addToCore(core.layerManager);
  core.startup(args);
  int status = 0;
  Graphics* g = Graphics::instance;
  if (!g || !g->device) {
    std::printf("%s: no graphics device\n", device.c_str());
    status = 1;
  } else {
    IDirect3DDevice9* d3d = g->device->device;
    gpu::setRecording(d3d, false);
    gpu::setFramePacing(d3d, false);
    // Full screen takes the desktop's size, which without a display is
    // SDL's default; the bench wants its own.
    if (gl) {
      g->device->presentParams.BackBufferWidth = width;
      g->device->presentParams.BackBufferHeight = height;
      g->device->reset();
    }
    Reference reference;
    if (gl && !reference.load(*g->resourceCache)) {
      std::printf("the reference scene's shaders did not load\n");
      status = 1;
    }
    auto stepUntil = [&](auto reached) {
      for (int i = 0; i < 6000 && core.running; ++i) {
        core.step();
        if (reached()) return true;
      }
      return false;
    };
    bool ok = status == 0 && stepUntil([] { return menu() == "menu_main"; });
    if (ok) {
      core.eventHandler.send("menu_active", 9);
      ok = stepUntil(inArena);
    }
    if (!ok) {
      std::printf("%s: the arena did not load from the main menu\n", device.c_str());
      status = 1;
    } else {
      const int frames = gl ? 60 : 1200;
      Reference* ref = gl ? &reference : nullptr;
      // The intro's bars are in after 30 frames.
      for (int i = 0; i < kWarmFrames; ++i) core.step();
      Tally cutScene;
      if (!extras) cutScene = measure(core, ref, frames);
      ok = stepUntil([] { return !bossFight().letterboxOn && bossFight().letterboxHeight <= 0; });
      for (int i = 0; i < kWarmFrames; ++i) core.step();
      if (!ok) std::printf("  (the intro had not ended when the fight was measured)\n");
      if (!extras) {
        Tally fight = measure(core, ref, frames);
        char title[160];
        if (gl)
          std::snprintf(title, sizeof title, "The arena at %ux%u on the headless GL device (llvmpipe, one thread)",
                        width, height);
        else
          std::snprintf(title, sizeof title, "The arena on the null device (the engine's own work)");
        printTables(title, {{"fight", fight}, {"cut-scene", cutScene}}, gl);
      } else {
        // The same fight with 100, 200 and 400 more models, on a back buffer
        // so small that drawing their pixels costs next to nothing.
        std::printf("\nMore models in the fight (\"launcher\", one draw each) on the %s device at %ux%u, per "
                    "extra model:\n", gl ? "GL" : "null", width, height);
        const int extraFrames = gl ? 120 : 1200;
        Tally base = measure(core, nullptr, extraFrames);
        int added = 0;
        for (int extra : {100, 200, 400}) {
          addModels(extra - added);
          added = extra;
          for (int i = 0; i < 3; ++i) core.step();
          Tally more = measure(core, nullptr, extraFrames);
          std::printf("  %3d more: 3D submission %7.2f us, whole frame %7.2f us\n", extra,
                      (more.perFrame(kSubmission) - base.perFrame(kSubmission)) / extra,
                      (more.whole - base.whole) / extraFrames * 1e6 / extra);
        }
      }
    }
  }
  std::fflush(stdout);
  core.requestQuit();
  core.step();
  args.release();
  Graphics::direct3dSource = nullptr;
  return status;
}

// The checkout whose assets the bench plays: the first folder holding
// assets/userconfig.cfg above the program, else the one it was built from.
std::filesystem::path checkout() {
  std::error_code ec;
  std::filesystem::path at = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (; !ec && !at.empty() && at != at.root_path(); at = at.parent_path())
    if (std::filesystem::exists(at / "assets" / "userconfig.cfg")) return at;
  return OSTREL_ROOT;
}

// The scratch copy: the shipped folders linked, the shader folder a real
// one holding links to the shipped shaders and the reference's own.
std::filesystem::path scratchCopy(const std::filesystem::path& root) {
  char pattern[] = "/tmp/quarrymoor-bench-XXXXXX";
  if (!mkdtemp(pattern)) return {};
  const std::filesystem::path dir = pattern, shipped = root / "assets";
  std::filesystem::create_directories(dir / "assets" / "shader");
  for (const char* folder : {"levels", "objects", "script", "mesh", "texture", "sound", "font"})
    std::filesystem::create_directory_symlink(shipped / folder, dir / "assets" / folder);
  for (const auto& entry : std::filesystem::directory_iterator(shipped / "shader"))
    std::filesystem::create_symlink(entry.path(), dir / "assets" / "shader" / entry.path().filename());
  for (auto [name, text] : {std::pair{"bench_reference.ps", kReferencePixel}, {"bench_reference.vs", kReferenceVertex},
                            {"bench_reference_skinned.vs", kReferenceSkinned}})
    if (FILE* f = std::fopen((dir / "assets" / "shader" / name).c_str(), "wb")) {
      std::fputs(text, f);
      std::fclose(f);
    }
  std::filesystem::copy_file(shipped / "userconfig.cfg", dir / "assets" / "userconfig.cfg");
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--run")
    return run(argv[2], std::stoul(argv[3]), std::stoul(argv[4]), std::string(argv[5]) == "extras");
  std::vector<std::string> jobs(argv + 1, argv + argc);
  if (jobs.empty()) jobs = {"1280x720", "1920x1080", "null", "extras", "null-extras"};
  const std::filesystem::path root = checkout();
  std::printf("arena_bench: the assets of %s\n", root.c_str());
  int status = 0;
  for (const std::string& job : jobs) {
    UINT width = 160, height = 90;
    const bool null = job.rfind("null", 0) == 0, extras = job.find("extras") != std::string::npos;
    if (!null && !extras && (std::sscanf(job.c_str(), "%ux%u", &width, &height) != 2 || !width || !height)) {
      std::fprintf(stderr, "arena_bench: '%s' is not a size such as 1280x720, \"null\", \"extras\" or "
                   "\"null-extras\"\n", job.c_str());
      return 2;
    }
    const std::filesystem::path dir = scratchCopy(root);
    if (dir.empty()) return 1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir.c_str()) != 0) _exit(1);
      const std::string w = std::to_string(width), h = std::to_string(height);
      execl("/proc/self/exe", argv[0], "--run", null ? "null" : "headless", w.c_str(), h.c_str(),
            extras ? "extras" : "frame", (char*)nullptr);
      _exit(1);
    }
    int result = 1;
    if (child < 0 || waitpid(child, &result, 0) < 0 || !WIFEXITED(result) || WEXITSTATUS(result) != 0) status = 1;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return status;
}
