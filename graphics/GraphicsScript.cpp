// The script class "Graphics" and "gGraphics": the methods whose engines are
// in. Scripts have no constructor; they reach the one system through the
// global.
#include "core/Core.h"
#include "graphics/Graphics.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {
namespace {

Vec3 toVec3(const ScriptVec3& v) { return {v.x, v.y, v.z}; }

bool scriptHasResolution(Graphics* g, int width, int height) { return g->hasResolution(width, height); }
void scriptSetResolution(Graphics* g, int width, int height) { g->setResolution(width, height); }
// A float colour arrives truncated.
void scriptDrawLine(Graphics* g, const ScriptVec3& from, const ScriptVec3& to, float colour) {
  g->drawLine(toVec3(from), toVec3(to), static_cast<int>(colour));
}
float scriptGetDT(Graphics* g) { return g->frameTime; }
void scriptExplosion(Graphics* g, const ScriptVec3& position) {
  if (g->particleManager) g->particleManager->spawnExplosion(toVec3(position));
}
void scriptShakeCam(Graphics* g, float magnitude, float seconds) {
  g->shake = {magnitude, seconds, gEngine ? gEngine->frameNumber : 0};
}
void scriptDust(Graphics* g, const ScriptVec3& position) {
  if (g->particleManager) g->particleManager->spawnDust(toVec3(position));
}

}  // namespace

void Graphics::bindScript() {
  HSQUIRRELVM vm = bind::defaultVM();
  if (!vm) return;  // no script machine (tests of the system alone)
  bind::Class<Graphics, bind::NoConstructor>(vm, "Graphics")
      .GlobalFunc("hasResolution", &scriptHasResolution)
      .GlobalFunc("setResolution", &scriptSetResolution)
      .GlobalFunc("drawLine", &scriptDrawLine)
      .GlobalFunc("getDT", &scriptGetDT)
      .GlobalFunc("explosion", &scriptExplosion)
      .GlobalFunc("shakeCam", &scriptShakeCam)
      .GlobalFunc("dust", &scriptDust);
  bind::RootTable(vm).SetInstance(("g" + getName()).c_str(), this);
}

}  // namespace Thornwick
