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
