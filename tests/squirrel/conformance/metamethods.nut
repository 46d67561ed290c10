// every 2.2.4 metamethod
class Vec {
  x = 0; y = 0
  constructor(a, b) { x = a; y = b }
  function _add(o) { return Vec(x + o.x, y + o.y) }
  function _sub(o) { return Vec(x - o.x, y - o.y) }
  function _mul(s) { return Vec(x * s, y * s) }
  function _div(s) { return Vec(x / s, y / s) }
  function _modulo(s) { return Vec(x % s, y % s) }
  function _unm() { return Vec(-x, -y) }
  function _tostring() { return "(" + x + "," + y + ")" }
  function _typeof() { return "Vec" }
  function _cmp(o) { return x - o.x }
  function _cloned(orig) { x = orig.x + 100 }
}
local a = Vec(1, 2), b = Vec(3, 4)
print((a + b) + " " + (b - a) + " " + (a * 2) + " " + (b / 2) + " " + (b % 2) + " " + (-a) + "\n")
print(typeof a + " " + type(a) + " " + (a < b) + " " + (b > a) + " " + (a <= a) + "\n")
print((clone a).x + " " + ("v=" + a) + "\n")
try { 2 * a } catch (e) { print(e + "\n") }
class Props {
  store = null
  constructor() { store = { hp = 10 } }
  function _get(k) { if (k in store) return store[k]; throw "the index '" + k + "' does not exist" }
  function _set(k, v) { if (!(k in store)) throw "no " + k; store[k] = v }
  function _call(self, p) { return "called with " + p }
  function _nexti(prev) { return prev == null ? "hp" : null }
}
local p = Props()
print(p.hp + "\n")
p.hp = 20
print(p.hp + " " + p(5) + "\n")
try { p.mana } catch (e) { print(e + "\n") }
try { p.mana = 1 } catch (e) { print(e + "\n") }
foreach (k, v in p) print(k + "=" + v + "\n")
::log <- []
local d = {
  _newslot = function(k, v) { ::log.append("new " + k); rawset(k, v) }
  _delslot = function(k) { ::log.append("del " + k); rawdelete(k) }
  _get = function(k) { return "dflt:" + k }
  _set = function(k, v) { ::log.append("set " + k) }
  _add = function(o) { return "tbl+" + o }
  _tostring = function() { return "TBL" }
  _typeof = function() { return "mytable" }
  _call = function(self, x) { return x * 2 }
}
local t = delegate d : {}
t.k <- 1
t.k <- 2
delete t.k
print(t.nothing + " " + (t + 1) + " " + t + " " + typeof t + " " + t(21) + "\n")
t.q = 5
foreach (l in log) print(l + "\n")
// a bare name inside a method reads `this` as `this.name` does, `_get` included
t.peek <- function() { return missing_name }
print(t.peek() + "\n")
class Base {
  function _inherited(attr) { ::inheritedLog <- "inherited:" + (attr ? attr.tag : "none") }
  function _newmember(k, v, attr) { ::members <- (getroottable().rawin("members") ? ::members : "") + k + ";" }
}
class Derived extends Base </ tag = "T" /> { function f() {} val = 1 }
print(::inheritedLog + " " + ::members + "\n")
// metamethods that run while the frame stack grows under them: reads, writes,
// increments, compound assignments and calls through _get/_set, on an instance
// and on a table with a delegate
class Lazy {
  function _get(k) { return k == "m" ? function() { return 10 } : 1 }
  function _set(k, v) { return v }
}
::lazyInst <- Lazy()
::lazyTable <- delegate { _get = function(k) { return k == "m" ? function() { return 20 } : 2 }
                           _set = function(k, v) { return v } } : {}
function deepMeta(n, o) {
  if (n > 0) return 0 + deepMeta(n - 1, o)
  o.x = o.y; o.z++; ++o.w; o.q += 3; o["r"] -= 1
  return o.x + o.k + o.m()
}
local sum = 0
for (local i = 0; i < 70; i++) sum += deepMeta(i, ::lazyInst) + deepMeta(i, ::lazyTable)
print(sum + "\n")
// a _tostring or _cmp that fails after the stack grew under it (a deep call) leaves the default text and the comparison error
function deepThrow(n) { if (n == 0) throw "deep"; return 1 + deepThrow(n - 1) }
class Stubborn { function _tostring() { deepThrow(3000) } function _cmp(o) { deepThrow(3000) } }
print(Stubborn().tostring().slice(0, 11) + "\n")
try { Stubborn() < Stubborn() } catch (e) { print(e + "\n") }
// whatever fails inside _set, the caller sees a missing slot
class Guard { function _set(k, v) { throw "cannot set " + k } }
local guard = Guard()
local ro = delegate { _set = function(k, v) { throw "read-only" } } : {}
foreach (f in [function() : (guard) { guard.speed = 1 }, function() : (guard) { guard[3] = 1 }, function() : (ro) { ro.hp = 5 },
               function() { blob(2)[10] = 1 }, function() { blob(2)[-1] = 1 }])
  try { f() } catch (e) { print(e + "\n") }
