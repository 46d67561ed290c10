// The script class "Graphics" and "gGraphics". Scripts have no constructor;
// they reach the one system through the global.
#include "core/Core.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "objects/Object.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {
namespace {

// Copies the script vector into an engine Vec3, one axis at a time.
Vec3 toVec3(const ScriptVec3& v) { return {v.x, v.y, v.z}; }

bool scriptHasResolution(Graphics* g, int width, int height) { return g->hasResolution(width, height); }
void scriptSetResolution(Graphics* g, int width, int height) { g->setResolution(width, height); }
// Roll, Pitch and Yaw forward to the model turns, which do nothing for an object without a model.
void scriptRoll(Graphics* g, Object* object, float angle) { g->rollModel(*object, angle); }
void scriptPitch(Graphics* g, Object* object, float angle) { g->pitchModel(*object, angle); }
void scriptYaw(Graphics* g, Object* object, float angle) { g->yawModel(*object, angle); }
// The live camera, not a copy.
Camera* scriptGetSceneCamera(Graphics* g) { return g->camera; }
// Returns (0, 0, 0) when no model has a bone of that name. Otherwise it gives the first match in
// component-id order.
ScriptVec3 scriptGetBoneWorldPos(Graphics* g, const std::string& name) { return g->getBoneWorldPos(name); }
// A float colour arrives truncated.
void scriptDrawLine(Graphics* g, const ScriptVec3& from, const ScriptVec3& to, float colour) {
  // The cast truncates toward zero, so 2.9 draws with colour 2 and -1.5 with colour -1.
  g->drawLine(toVec3(from), toVec3(to), static_cast<int>(colour));
}
// Reads the frame step the last update stored.
float scriptGetDT(Graphics* g) { return g->frameTime; }
void scriptExplosion(Graphics* g, const ScriptVec3& position) { g->explosion(toVec3(position)); }
// Without a camera the shake request is dropped.
void scriptShakeCam(Graphics* g, float magnitude, float seconds) {
  if (g->camera) g->camera->shake(magnitude, seconds);
}
void scriptDust(Graphics* g, const ScriptVec3& position) { g->dust(toVec3(position)); }

}  // namespace

void Graphics::bindScript() {
  HSQUIRRELVM vm = bind::defaultVM();
  if (!vm) return;  // no script machine (tests of the system alone)
  // Each bound function takes the Graphics instance as its first argument, so scripts call these
  // on gGraphics.
  bind::Class<Graphics, bind::NoConstructor>(vm, "Graphics")
      .GlobalFunc("hasResolution", &scriptHasResolution)
      .GlobalFunc("setResolution", &scriptSetResolution)
      .GlobalFunc("Roll", &scriptRoll)
      .GlobalFunc("Pitch", &scriptPitch)
      .GlobalFunc("Yaw", &scriptYaw)
      .GlobalFunc("getSceneCamera", &scriptGetSceneCamera)
      .GlobalFunc("getBoneWorldPos", &scriptGetBoneWorldPos)
      .GlobalFunc("drawLine", &scriptDrawLine)
      .GlobalFunc("getDT", &scriptGetDT)
      .GlobalFunc("explosion", &scriptExplosion)
      .GlobalFunc("shakeCam", &scriptShakeCam)
      .GlobalFunc("dust", &scriptDust);
  // The global's name comes from getName(), so the default name "Graphics" gives "gGraphics".
  // Renaming the system renames the global that scripts look up.
  bind::RootTable(vm).SetInstance(("g" + getName()).c_str(), this);
}

}  // namespace Thornwick
