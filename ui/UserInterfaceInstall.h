#pragma once
// installUserInterface: fills the places that the libraries below keep for
// the menus and the HUD, which come with this library above them: the
// script-binding slot of the class "UIGroup" and the factory's HUD step.
// Safe to call from a static initialiser and more than once.
namespace Thornwick {

void installUserInterface();

}  // namespace Thornwick
