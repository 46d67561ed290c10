#pragma once
// The player character's per-frame functions, called by its behaviour
// scripts through the root table "update", each with the player object:
// the base animation, turning and moving from the input, the arena's
// bounds, a vertical scroll and the pick-up billboard over the nearest mine.
//
// They answer through the object's Data and by moving and animating it. An
// absent Data entry reads as 0, false, "" or the zero vector, so a missing
// turn rate turns nothing and a missing speed moves nothing. The tunables
// "character", "tweak_anim_rot", "p1_sprint_speed" and "p1_carry_speed" are
// not taken from an archetype (a "Data" node there contributes no values):
// the content's scripts set them, in the player's "create" hook or the
// level's load function.
namespace Thornwick {

class Object;

void p1AnimManager(Object& object);
void a2P1Input(Object& object);
void a2Boundary(Object& object);
void a2VertScroll(Object& object);
void a2PickupIndicator(Object& object);

// Forgets the pick-up billboard (the graphics system that owned it went).
void resetPickupIndicator();

}  // namespace Thornwick
