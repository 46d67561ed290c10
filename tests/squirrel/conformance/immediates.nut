// Operators with a literal operand and counting loops with a literal limit
// compile to instructions of their own; each must give what the general
// operator gives, for every kind of operand, errors and metamethods included.
class Num {
  v = 0
  constructor(x) { v = x }
  function _add(o) { return "add(" + v + "," + o + ")" }
  function _sub(o) { return "sub(" + v + "," + o + ")" }
  function _mul(o) { return "mul(" + v + "," + o + ")" }
  function _div(o) { return "div(" + v + "," + o + ")" }
  function _modulo(o) { return "mod(" + v + "," + o + ")" }
}
function show(f) {
  try { return "" + f() } catch (e) { return "error: " + e }
}
local operands = [7, -7, 2.5, -0.5, "s", null, true, Num(3)]
foreach (x in operands) {
  local s = typeof x + ":"
  s += " " + show(function():(x) { return x + 3 })
  s += " " + show(function():(x) { return x - 3 })
  s += " " + show(function():(x) { return x * 3 })
  s += " " + show(function():(x) { return x / 2 })
  s += " " + show(function():(x) { return x % 3 })
  s += " " + show(function():(x) { return x / 0 })
  s += " " + show(function():(x) { return x % 0 })
  s += " " + show(function():(x) { return x + 1.5 })
  s += " " + show(function():(x) { return x - 0.25 })
  s += " " + show(function():(x) { return x * 0.5 })
  s += " " + show(function():(x) { return x / 4.0 })
  s += " " + show(function():(x) { return x / 0.0 })
  s += " " + show(function():(x) { return x & 6 })
  s += " " + show(function():(x) { return x | 8 })
  s += " " + show(function():(x) { return x ^ 5 })
  s += " " + show(function():(x) { return x << 2 })
  s += " " + show(function():(x) { return x >> 1 })
  s += " " + show(function():(x) { return x >>> 1 })
  print(s + "\n")
}
// Extremes of the integer immediates and of the floats.
print((0x7FFFFFFF + 1) + " " + (-0x7FFFFFFF - 2) + " " + (0x10000 * 0x10000) + " " + (-8 >>> 28) + " " +
  (1 << 33) + " " + (-2147483647 - 1) / -1 + " " + 1.5e30 * 1.0e10 + " " + 3 * 0.1 + "\n")

// Counting loops: limits of every kind, both directions, every comparison.
function count(f) {
  try { return f() } catch (e) { return "error: " + e }
}
print(count(function() { local n = 0; for (local i = 0; i < 1000; i++) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = 0; i <= 1000; i++) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = 1000; i > -1000; i--) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = 1000; i >= 200; i--) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = 0; i < 999.5; i++) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = 0.5; i < 300; i++) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = 0; i < 300; i++) { n++; if (i == 10) i = 250.5 } return n }) + " ")
print(count(function() { local n = 0; for (local i = 0; i < 300; i++) { n++; if (i == 5) i = "x" } return n }) + " ")
print(count(function() { local n = 0; for (local i = 0; i < "abc"; i++) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = 2147483600; i < 2147483647; i++) n++; return n }) + " ")
print(count(function() { local n = 0; for (local i = -2147483600; i > -2147483647; i--) n++; return n }) + "\n")
const LIMIT = 5000
local total = 0
for (local i = 0; i < LIMIT; i++) total += i
print(total + "\n")

// Fused comparisons and jumps, both senses.
local pairs = [[1, 2], [2, 2], [3, 2], [-1, 1], [2, 2.0], [1.5, 1], ["a", "b"]]
foreach (p in pairs) {
  local a = p[0], b = p[1], s = ""
  if (a < b) s += "lt "; else s += "!lt "
  if (a <= b) s += "le "; else s += "!le "
  if (a > b) s += "gt "; else s += "!gt "
  if (a >= b) s += "ge "; else s += "!ge "
  if (a == b) s += "eq "; else s += "!eq "
  if (a != b) s += "ne "; else s += "!ne "
  if (!(a < b)) s += "nlt "
  if (a != 2) s += "ne2 "
  if (typeof a != "string") {
    if (a < 2) s += "lt2 "
    if (a >= 2) s += "ge2 "
  } else {
    s += show(function():(a) { return a < 2 })
  }
  print(s + "\n")
}
