#pragma once
// The Factory's script side: the script class "Factory" (no script
// constructor; scripts reach the one factory through the root-table global
// "gFactory") and the behaviour loader that makes script behaviours.
//
// Methods that take an "Object" answer null, another kind of value or a
// deleted object with the script error "the object is not a class
// instance" and do nothing. "loadLevel", "unloadLevel", "switchLevel" and
// "loadObjectLibrary" act at once, inside the script call.
namespace Thornwick {

class Factory;

// Binds the class "Factory" in the default script machine, stores the
// factory as "gFactory" and gives it the script behaviour loader. Nothing
// is bound when no machine is open.
void attachFactoryToScripts(Factory& factory);
// Sets "gFactory" to null when it names this factory.
void detachFactoryFromScripts(Factory& factory);

// Makes the real factory reach scripts: installs the two functions above as
// Factory::scriptHook and Factory::scriptUnhook.
void installFactoryScripts();

}  // namespace Thornwick
