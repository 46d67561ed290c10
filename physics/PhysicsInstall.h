#pragma once
// installPhysics: fills the places that the objects and the shared script
// bindings keep for bodies, whose class comes with this library above them:
// the factory's "Body" creator and its body hooks, and the script-binding
// slot of the class "Body". Safe to call from a static initialiser and more
// than once.
namespace Thornwick {

void installPhysics();

}  // namespace Thornwick
