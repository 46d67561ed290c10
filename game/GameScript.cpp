// The gameplay tables scripts call: "robot" (the boss fight) and "update"
// (the player character). The binding layer checks every call: a wrong
// argument count, or anything but a live Object where the player object is
// expected, is a script error and nothing runs.
#include "game/GameScript.h"

#include "game/BossFight.h"
#include "game/PlayerFunctions.h"
#include "objects/Object.h"
#include "script/ScriptBindings.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {
namespace {

void scriptRemoveMine(int quadrant, int mineId) { robotRemoveMineFromList(quadrant, mineId); }

void scriptAnimManager(Object* object) { p1AnimManager(*object); }
void scriptInput(Object* object) { a2P1Input(*object); }
void scriptBoundary(Object* object) { a2Boundary(*object); }
void scriptVertScroll(Object* object) { a2VertScroll(*object); }
void scriptPickupIndicator(Object* object) { a2PickupIndicator(*object); }

}  // namespace

void bindRobotTable(HSQUIRRELVM v) {
  bind::Table robot(v);
  robot.Func("create", &robotCreate)
      .Func("removeMineFromList", &scriptRemoveMine)
      .Func("update", &robotUpdate)
      .Func("hit", &robotHit)
      .Func("pause", &robotPause)
      .Func("hitPlayer", &robotHitPlayer);
  bind::RootTable(v).Bind("robot", robot);
}

void bindUpdateTable(HSQUIRRELVM v) {
  bind::Table update(v);
  update.Func("p1_animManager", &scriptAnimManager)
      .Func("a2_p1_input", &scriptInput)
      .Func("a2_boundary", &scriptBoundary)
      .Func("a2_vertScroll", &scriptVertScroll)
      .Func("a2_pickup_indicator", &scriptPickupIndicator);
  bind::RootTable(v).Bind("update", update);
}

void installGame() {
  setScriptBinder(ScriptBindingSlot::UpdateTable, &bindUpdateTable);
  setScriptBinder(ScriptBindingSlot::RobotTable, &bindRobotTable);
}

}  // namespace Thornwick
