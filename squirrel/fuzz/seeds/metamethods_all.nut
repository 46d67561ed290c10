// Every metamethod on tables (by delegate) and instances, some failing.
::log <- []
local meta = {
  _add = function(o) { return "add" }, _sub = function(o) { return "sub" }, _mul = function(o) { return "mul" },
  _div = function(o) { return "div" }, _modulo = function(o) { return "mod" }, _unm = function() { return "unm" },
  _typeof = function() { return "mytype" }, _get = function(k) { return "get " + k },
  _set = function(k, v) { ::log.append("set " + k) }, _newslot = function(k, v) { ::log.append("newslot " + k) },
  _delslot = function(k) { ::log.append("delslot " + k) }, _cmp = function(o) { return 0 },
  _call = function(self, a) { return "call " + a }, _cloned = function(o) { ::log.append("cloned") },
  _tostring = function() { return "tostring" }, _nexti = function(k) { return null }
}
local t = delegate meta : {}
print((t + 1) + (t - 1) + (t * 1) + (t / 1) + (t % 1) + (-t) + typeof t + t.missing + "\n")
t.x = 1; t.y <- 2; delete t.z; print((t < t) + " " + (t <= t) + " " + t(5) + " " + t + "\n")
local copy = clone t; foreach (k, v in ::log) print(v + ";")
print("\n")
class V {
  v = 0
  constructor(x) { v = x }
  function _add(o) { return V(v + o.v) } function _cmp(o) { return v - o.v } function _tostring() { return "V" + v }
  function _get(k) { if (k == "double") return v * 2; if (typeof k == "integer") return k * 10; throw "no " + k }
  function _set(k, val) { throw "read only" } function _nexti(k) { return k == null ? 0 : k < 2 ? k + 1 : null }
  function _call(self, x) { return x * v } function _typeof() { return "V" } function _unm() { return V(-v) }
  function _cloned(o) { v = o.v + 100 } function _inherited(attrs) { ::inheritedBy <- attrs }
  function _newmember(k, val, attrs) { ::newMember <- k }
}
class W extends V </ kind = "w" /> { w = 1 }
local a = V(1), b = V(2)
print((a + b) + " " + (a < b) + " " + a.double + " " + a(10) + " " + typeof a + " " + (-a) + " " + (clone a) + "\n")
try { a.nothing } catch (e) { print(e + "\n") }
try { a.v2 = 1 } catch (e) { print(e + "\n") }
foreach (k, v in a) print(k + "=" + v + " ")
print("\n" + ::inheritedBy.kind + " " + ::newMember + "\n")
local arr = [V(3), V(1), V(2)]; arr.sort(); foreach (x in arr) print(x + " ")
print("\n")
