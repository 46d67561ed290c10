#pragma once
// The script face of the engine's Quaternion (stored w, x, y, z; scripts see
// the members "x", "y", "z", "w"), and the registration of all five script
// maths classes.
//
// A new script Quaternion is all zero, not the identity. "dot" answers a
// Quaternion (the dot product in w), not a number. "angleAxis"(holder,
// axis) writes the rotation angle into the first stored member of holder,
// whichever maths class it is (x of a vector, w of a Quaternion, m00 of a
// matrix); axis must be a maths instance too and is left as it is.
#include "squirrel/include/squirrel.h"

namespace Thornwick {

void bindScriptQuaternion(HSQUIRRELVM vm);

// "ScriptVec2", "ScriptVec3", "ScriptVec4", "ScriptMatrix4", "Quaternion",
// in that order.
void bindScriptMathTypes(HSQUIRRELVM vm);

}  // namespace Thornwick
