// Native functions calling back into scripts that recurse, fail or grow the stack.
function deep(n) { if (n == 0) throw "bottom"; return 1 + deep(n - 1) }
function tall(n) { return n == 0 ? 0 : 1 + tall(n - 1) }
class Noisy {
  n = 0
  constructor(x) { n = x }
  function _tostring() { if (n % 2) ::deep(40); return "N" + ::tall(30) }
  function _cmp(o) { if (n == 3) ::deep(30); return n - o.n }
  function _get(k) { ::tall(20); throw "none" }
}
foreach (i in [1, 2, 3]) { print(Noisy(i)); print(" " + Noisy(i).tostring() + "\n") }
local list = [Noisy(5), Noisy(1), Noisy(4)]
list.sort(); list.sort(function(a, b) { tall(25); return b.n - a.n })
try { [Noisy(3), Noisy(1)].sort() } catch (e) { print(e + "\n") }
try { [3, 1, 2].sort(function(a, b) { return deep(10) }) } catch (e) { print(e + "\n") }
try { Noisy(1).missing } catch (e) { print(e + "\n") }
print(tall.call(this, 50) + tall.acall([this, 60]) + "\n")
try { deep.pcall(this, 5) } catch (e) { print(e + "\n") }
print(compilestring("return " + tall(10))() + "\n")
seterrorhandler(function(e) { tall(15); print("reported " + e + "\n") })
try { deep.call(this, 3) } catch (e) { print("caught " + e + "\n") }
setdebughook(function(ev, src, line, name) { if (ev == 'r' && name == "tall") tall.call(this, 0) })
tall(3); setdebughook(null)
local th = newthread(function(n) { suspend(tall(n)); return deep(n) })
print(th.call(20) + "\n")
try { th.wakeup() } catch (e) { print(e + "\n") }
local g = (function() { yield tall(40); yield Noisy(2) })()
print(resume g); print(resume g); print("\n")
