// tables, slots, delegation and the table default delegate
local t = { a = 1, ["b"] = 2, c = 3, }
t.d <- 4
print(t.len() + " " + t.a + t["b"] + t.c + t.d + "\n")
try { t.missing = 1 } catch (e) { print(e + "\n") }
try { print(t.missing) } catch (e) { print(e + "\n") }
print(("a" in t) + " " + ("z" in t) + " " + t.rawin("a") + "\n")
print(delete t.a + " " + ("a" in t) + "\n")
try { delete t.nothere } catch (e) { print(e + "\n") }
local par = { greet = function() { return "hi from parent " + name }, shared = 1 }
local child = delegate par : { name = "child" }
print(child.greet() + " " + child.parent.shared + "\n")
child.shared = 5
print(par.shared + " " + child.rawin("shared") + "\n")
print(child.rawget("name") + "\n")
child.rawset("own", 9)
print(child.own + " " + child.rawdelete("own") + " " + child.rawin("own") + "\n")
local n = 0
foreach (k, v in { x = 1, y = 2, z = 3 }) n += v
print(n + "\n")
local on = { create = function() {}, destroy = function() {} }
on.clear()
print(on.len() + "\n")
::globalValue <- 42
function readGlobal() { return globalValue }
print(readGlobal() + " " + ::globalValue + "\n")
globalValue = 43
print(::globalValue + "\n")
try { undefinedName = 1 } catch (e) { print(e + "\n") }
local keys = { [1] = "int", [1.5] = "float", [true] = "bool" }
print(keys[1] + keys[1.5] + keys[true] + "\n")
try { local x = {}; x[null] <- 1 } catch (e) { print(e + "\n") }
print(typeof t.tostring() + "\n")
local w = t.weakref()
print(typeof w + " " + (w.ref() == t) + "\n")
// small integer keys iterate in their order, however they were added
local order = {}
foreach (k in [5, 3, 1, 0, 2, 4]) order[k] <- k
local keys = ""
foreach (k, v in order) keys += k + " "
print(keys + "\n")
// keys that differ only in their high bits
local grid = {}
for (local x = 0; x < 64; x++) for (local y = 0; y < 64; y++) grid[(x << 16) | y] <- x * y
local sum = 0
foreach (k, v in grid) sum += v - (k >> 16) * (k & 0xFFFF)
print(grid.len() + " " + sum + " " + grid[(63 << 16) | 63] + "\n")
// short string keys are visited where 2.2.4's layout puts them
function keyOrder(t) { local s = ""; foreach (k, v in t) s += k + " "; return s }
local w = {}
w.z <- 1
w.y <- 2
w.x <- 3
print(keyOrder(w) + "| " + keyOrder({alpha = 1, beta = 2, gamma = 3, delta = 4, omega = 5}) + "| " + keyOrder(clone w) + "\n")
local stats = {}
foreach (k in ["hp", "mp", "xp", "gold", "name", "level", "speed"]) stats[k] <- 0
print(keyOrder(stats) + "\n")
// deleting while walking visits every key once
local seen = 0
foreach (k, v in stats) { seen++; delete stats[k] }
stats.again <- 1
print(seen + " " + stats.len() + " " + keyOrder(stats) + "\n")
