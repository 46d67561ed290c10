// Calls and the lookups just before them. A call of a table's or an
// instance's own function, a read or write of a field by a literal name and
// a bare name each try first the slot where their instruction last found the
// name; a native's result goes straight to the caller's register; returns
// and the counting loop's usual step have paths of their own. Each must give
// what the general lookup gives: the same instruction is run here on objects
// whose slots differ, keys move and go, and every way a lookup can end
// (delegates, default delegates, metamethods, weak references, errors).
function show(f) {
  try { return "" + f() } catch (e) { return "error: " + e }
}

// One call instruction over tables whose `f` sits in different slots, is
// inherited, comes from the table default delegate or from `_get`.
local base = { f = function() { return "base:" + tag }, len = function() { return "own len" } }
local getter = { _get = function(k) { return function():(k) { return "got " + k } } }
local objs = [
  { f = function() { return "a:" + tag }, tag = "A" },
  { x = 1, y = 2, z = 3, f = function() { return "b:" + tag }, tag = "B" },
  delegate base : { tag = "C" },
  { tag = "D" },
  delegate getter : { tag = "E" },
  { f = 5, tag = "F" },
]
for (local round = 0; round < 2; round++) {
  local s = ""
  foreach (o in objs) s += show(function():(o) { return o.f() }) + " | "
  print(s + "\n")
  // The second round finds the slots moved: keys added until the tables grow.
  foreach (o in objs) for (local k = 0; k < 40; k++) o["pad" + k] <- k
}
// A removed function, one put back, and one held through a weak reference.
local t = { f = function() { return "first" }, tag = "T" }
local weakTarget = function() { return "weak " + tag }
local s = ""
for (local i = 0; i < 6; i++) {
  s += show(function():(t) { return t.f() }) + " "
  if (i == 1) delete t.f
  if (i == 2) t.f <- function() { return "again " + tag }
  if (i == 3) t.f = weakTarget.weakref()
  if (i == 4) weakTarget = null
}
print(s + "\n")
// The default delegate's functions, by literal name and by computed key.
local arr = [3, 1, 2]
print(arr.len() + " " + arr["len"]() + " " + { a = 1 }.len() + " " + "abc".toupper() + " " + (5).tofloat() + "\n")
local key = "f"
print(show(function():(objs, key) { return objs[0][key]() }) + " " + show(function():(objs, key) { return objs[2][key]() }) + "\n")
// The object in the register the function goes to: a temporary table.
function make(tag) { return { tag = tag, f = function() { return "made " + tag } } }
print(make("M").f() + " " + make("N")["f"]() + " " + make("O").f.call({ tag = "P" }) + "\n")
// `this` of a call through a table is the table, whatever the caller's is.
local holder = { tag = "H", call = function(o) { return o.f() + "/" + tag } }
print(holder.call(objs[0]) + "\n")

// Instances: methods, a field holding a function, statics, inherited
// methods, class-level calls and `_get`.
class Base {
  tag = "base"
  static S = function() { return "static" }
  function who() { return "Base.who " + tag }
  function over() { return "Base.over" }
}
class Derived extends Base {
  fn = null
  constructor(t) { tag = t; fn = function() { return "field fn " + typeof this } }
  function over() { return "Derived.over " + tag }
  function _get(k) { return function():(k) { return "dynamic " + k } }
}
local things = [Base(), Derived("d1"), Derived("d2")]
foreach (o in things) {
  print(o.who() + "; " + o.over() + "; " + show(function():(o) { return o.fn() }) + "; " + o.S() + "; " +
    show(function():(o) { return o.nothing() }) + "\n")
}
print(Base.who.call(things[1]) + " " + show(function() { return Base.S() }) + "\n")
local wi = Derived("weak")
local weakField = function() { return "weak field " + tag }
wi.fn = weakField.weakref()
print(show(function():(wi) { return wi.fn() }) + " " + show(function():(wi) { return wi["over"]() }) + "\n")

// Fields by a literal name: one instruction over tables and instances of
// different shapes, keys moving, a key gone and an integer literal key.
local shapes = [{ v = 1 }, { a = 0, b = 0, v = 2 }, delegate { v = 3 } : {}, Base(), { [3] = "int" }, {}]
for (local round = 0; round < 2; round++) {
  local s = ""
  foreach (o in shapes) s += show(function():(o) { return o.v }) + " "
  foreach (o in shapes) s += show(function():(o) { return o[3] }) + " "
  foreach (o in shapes) s += show(function():(o) { o.v = 10; return o.v }) + " "
  print(s + "\n")
  foreach (o in shapes) if (typeof o == "table") for (local k = 0; k < 20; k++) o["k" + k] <- k
  if ("v" in shapes[1]) delete shapes[1].v
}
// A field of an instance through methods of two classes that lay it out differently.
class P1 { a = 1; v = "p1" }
class P2 { v = "p2"; b = 2; c = 3 }
local ps = [P1(), P2(), P1()]
local pv = ""
foreach (o in ps) { pv += o.v + " "; o.v = o.v + "!"; pv += o.v + " " }
print(pv + "\n")

// Bare names: in `this`, then the root table, in one instruction run with
// different `this` tables.
::shadow <- "root"
function readShadow() { return shadow }
print(readShadow() + " " + readShadow.call({ shadow = "this" }) + " " +
  readShadow.call({ a = 1, b = 2, shadow = "moved" }) + " " + show(function() { return readShadow.call(delegate {} : {}) }) + "\n")
function writeShadow(v) { shadow = v; return shadow }
local wt = { shadow = 0 }
print(writeShadow.call(wt, "w") + " " + wt.shadow + " " + ::shadow + " " + writeShadow("r") + " " + ::shadow + "\n")

// Native calls: results, no result, failures, and their registers after.
local r = [1, 2, 3].top()
local a = [], n = a.append(7)
print(r + " " + n + " " + a.len() + " " + typeof a.pop() + " " + show(function() { return [].top() }) + " " +
  show(function() { return "x".slice(5) }) + " " + show(function() { return array(-1) }) + "\n")
local results = []
for (local i = 0; i < 4; i++) {
  local v = null
  try { v = [10, 20].slice(i > 1 ? 5 : 0)[0] } catch (e) { v = "caught" }
  results.append(v)
}
foreach (v in results) print(v + " ")
print("\n")

// Returns: values of every kind to the caller's register, in and out of
// try blocks, constructors, and calls nested in expressions.
function give(x) { return x }
function giveInTry(x) { try { return x } catch (e) { return "no" } }
local given = [give(1), give("s"), give(null), give([1]).len(), give(give)(3), giveInTry(2.5), giveInTry({ k = 1 }).k]
foreach (v in given) print(v + " ")
print(give(1) + give(2) * give(3) + "\n")

// The counting loop's usual step: the limit in a register changing in the
// body, becoming a float or a string, and the variable jumping past it.
function loop(f) { try { return f() } catch (e) { return "error: " + e } }
print(loop(function() { local n = 10, c = 0; for (local i = 0; i < n; i++) { c++; if (i == 3) n = 6 } return c }) + " ")
print(loop(function() { local n = 10, c = 0; for (local i = 0; i < n; i++) { c++; if (i == 3) n = 7.5 } return c }) + " ")
print(loop(function() { local n = 10, c = 0; for (local i = 0; i < n; i++) { c++; if (i == 3) n = "s" } return c }) + " ")
print(loop(function() { local c = 0; for (local i = 0; i < 10; i++) { c++; if (i == 2) i = 20 } return c }) + " ")
print(loop(function() { local c = 0, i; for (i = -3; i < 0; i++) c++; return c + ":" + i }) + " ")
print(loop(function() { local c = 0; for (local i = 2147483645; i < 2147483647; i++) c++; return c }) + "\n")
