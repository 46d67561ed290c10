// Threads, generators and the cycle collector together.
function counter(n) { for (local i = 0; i < n; i++) yield i; return "done" }
local gens = []
for (local i = 0; i < 4; i++) gens.append(counter(i + 2))
foreach (g in gens) foreach (v in g) print(v + " ")
print("\n")
local cycle = {}
cycle.self <- cycle; cycle.gen <- counter(3); resume cycle.gen
local th = newthread(function(list) { foreach (g in list) { suspend(g.getstatus()) } return list.len() })
print(th.call(gens) + "\n")
while (th.getstatus() == "suspended") print(th.wakeup() + " ")
print("\n")
local keep = { t = null }
keep.t = newthread(function():(keep) { suspend(keep); return 1 })
keep.t.call()
local wk = keep.weakref(); keep = null; cycle = null
print(collectgarbage() + " " + (wk.ref() == null) + "\n")
function deep(n) { if (n == 0) return newthread(function() { return getstackinfos(1) }).call(); return deep(n - 1) }
print(typeof deep(50) + "\n")
local nested = newthread(function() { local inner = newthread(function() { suspend("inner"); return "inner done" }); local r = inner.call(); suspend(r); return inner.wakeup() })
print(nested.call() + " " + nested.wakeup() + "\n")
setdebughook(function(ev, src, line, name) { if (ev == 'c' && name == "hooked") print("call " + line + "\n") })
function hooked() { return 1 }
hooked(); setdebughook(null)
