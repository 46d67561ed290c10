/*
 * Hooks the UI in: registers UIGroup's script binder and points the factory's HUD hook at the
 * health bar.
 */
#include "objects/Factory.h"
#include "script/ScriptBindings.h"
#include "ui/HealthBar.h"
#include "ui/UIGroup.h"
#include "ui/UserInterfaceInstall.h"

namespace Thornwick {

void installUserInterface() {
  setScriptBinder(ScriptBindingSlot::UIGroup, &UIGroup::bindScript);
  Factory::drawHud = &drawHealthBar;
}

}  // namespace Thornwick
