// The script classes "UserInterface" (reached through "gUserInterface") and
// "UIGroup" (a menu's "setup" receives its instance). Neither has a script
// constructor: the system and its menus belong to the engine.
#include "script/ScriptVM.h"
#include "squirrel/bind/Bind.h"
#include "ui/UserInterface.h"

namespace Thornwick {

void UserInterface::bindScript() {
  ScriptVM* machine = ScriptVM::getInstance();
  HSQUIRRELVM vm = machine ? machine->vm : nullptr;
  if (!vm) return;  // no script machine (the system tested on its own)
  bind::Class<UserInterface, bind::NoConstructor>(vm, "UserInterface")
      .Func("openBaseMenu", &UserInterface::openBaseMenu)
      .Func("hide", &UserInterface::hide)
      .Func("show", &UserInterface::show)
      .Func("open", &UserInterface::open)
      .Func("close", &UserInterface::close)
      .Func("hideThis", &UserInterface::hideThis)
      .Func("showThis", &UserInterface::showThis)
      .Func("closeThis", &UserInterface::closeThis)
      .Func("UIOnly", &UserInterface::UIOnly)
      .Func("nextStatic", &UserInterface::nextStatic)
      .Func("prevStatic", &UserInterface::prevStatic)
      .Func("resetStatic", &UserInterface::resetStatic)
      .Func("addTimer", &UserInterface::addTimer);
  bind::RootTable(vm).SetInstance(("g" + getName()).c_str(), this);
}

void UIGroup::bindScript(HSQUIRRELVM v) {
  bind::Class<UIGroup, bind::NoConstructor>(v, "UIGroup")
      .Func("addStatic", &UIGroup::addStatic)
      .Func("addDynamic", &UIGroup::addDynamic)
      .Func("addOrderedStatic", &UIGroup::addOrderedStatic)
      .Func("nextOrderedStatic", &UIGroup::nextOrderedStatic)
      .Func("addTimer", &UIGroup::addTimer);
}

}  // namespace Thornwick
