// classes, inheritance, constructors, statics, attributes, instanceof
class Animal </ kind = "base" /> {
  name = null
  </ doc = "legs" /> legs = 4
  static count = 0
  constructor(n) { name = n }
  function speak() { return name + " makes " + sound() }
  function sound() { return "..." }
}
class Dog extends Animal {
  function sound() { return "woof" }
  function baseSpeak() { return Animal.speak.call(this) }
}
local d = Dog("rex")
print(d.speak() + " " + d.legs + " " + Animal.count + "\n")
print((d instanceof Dog) + " " + (d instanceof Animal) + " " + (Dog.parent == Animal) + "\n")
print((d.getclass() == Dog) + " " + typeof d + " " + typeof Dog + "\n")
print(Animal.getattributes(null).kind + " " + Animal.getattributes("legs").doc + "\n")
try { d.newfield <- 1 } catch (e) { print(e + "\n") }
try { Animal.extra <- 1 } catch (e) { print(e + "\n") }
class Plain { v = 1 }
local p = Plain(1, 2, 3)
print(p.v + "\n")
try { Dog() } catch (e) { print(e + "\n") }
class Shared { list = [] }
local s1 = Shared(), s2 = Shared()
s1.list.append(1)
print(s2.list.len() + "\n")
local raw = Dog.instance()
print((raw.name == null) + "\n")
try { Dog.extra <- function() { return "late" } } catch (x) { print(x + "\n") }
class Counter { n = 0; function inc() { n++; return this } }
local c = Counter()
c.inc().inc()
print(c.n + "\n")
local e = clone c
e.inc()
print(c.n + " " + e.n + "\n")
try { 1 instanceof Dog } catch (x) { print(x + "\n") }
print(("speak" in d) + " " + ("nope" in d) + " " + d.rawin("legs") + "\n")
class WithStatic { static K = 7; function get() { return K } }
print(WithStatic().get() + " " + WithStatic.K + "\n")
local anon = class { x = 3 }
print(anon().x + "\n")
// a class's own methods can be called but not read as values
class Plain { x = 1 }
foreach (m in ["instance", "getattributes", "rawin", "weakref", "tostring", "x"]) {
  local r
  try { r = typeof Plain[m] } catch (e) { r = e }
  print(m + ": " + r + "\n")
}
try { local f = Plain.instance; print("read\n") } catch (e) { print(e + "\n") }
print(typeof Plain.instance() + " " + Plain.rawin("x") + " " + typeof Plain.weakref() + " " + typeof Plain["instance"]() + "\n")
// a _newmember that fails declares the member as if it were not there; one that returns declares nothing
class Refuses { function _newmember(name, value, attrs) { throw "refused " + name } }
class Refused extends Refuses { x = 1; function f() { return 2 } static s = 3 }
class Silent { function _newmember(name, value, attrs) {} }
class Silenced extends Silent { z = 1 }
print(("x" in Refused) + " " + ("f" in Refused) + " " + ("s" in Refused) + " " + Refused().f() + " " + ("z" in Silenced) + "\n")
// deleting from an instance, with or without the slot, and from a class
local inst = Plain()
foreach (f in [function() : (inst) { delete inst.x }, function() : (inst) { delete inst.nosuch }, function() { delete Plain.x }])
  try { f() } catch (e) { print(e + "\n") }
