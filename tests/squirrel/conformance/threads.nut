// threads (coroutines): call, suspend, wakeup, status
function worker(a, b) {
  print("start " + a + " " + b + "\n")
  local r = suspend("first")
  print("got " + r + "\n")
  r = inner(r)
  return "finished " + r
}
function inner(x) { local y = suspend("from inner " + x); return y + 1 }
local t = newthread(worker)
print(t.getstatus() + "\n")
print(t.call("p", "q") + " " + t.getstatus() + "\n")
print(t.wakeup("w1") + "\n")
print(t.wakeup(41) + " " + t.getstatus() + "\n")
try { t.wakeup(1) } catch (e) { print(e + "\n") }
local bad = newthread(function() { throw "thread error" })
try { bad.call() } catch (e) { print(e + " " + bad.getstatus() + "\n") }
local gen = newthread(function() { for (local i = 0; i < 3; i++) suspend(i); return "end" })
local vals = [gen.call()]
while (gen.getstatus() == "suspended") vals.append(gen.wakeup())
foreach (v in vals) print(v + " ")
print("\n")
// suspend reaches through nested script calls (a tail call too) and generators,
// which run on their caller's stack, but not through a native function or a metamethod
function tc(x) { return suspend(x) }
local t = newthread(function() { local r = tc("tail"); return "r=" + r })
print(t.call() + "\n"); print(t.wakeup("w") + "\n")
local cases = [
  ["native", function() { return [1, 2].sort(function(a, b) { suspend(1); return 0 }) }],
  ["call", function() { return (function() { return suspend("c") }).pcall(this) }],
  ["meta", function() { local d = { _get = function(k) { return suspend("m") } }; local x = delegate d : {}; return x.foo }],
  ["gen", function() { local g = (function() { yield suspend("g") })(); return resume g }]
]
foreach (c in cases) {
  local th = newthread(c[1])
  try { print(c[0] + ": " + th.call() + " " + th.getstatus() + "\n") } catch (e) { print(c[0] + ": " + e + " " + th.getstatus() + "\n") }
}
// a thread called from a thread nests natively: past the limit, a clean error
function mk(n) { if (n == 0) return 0; local t = newthread(mk); return t.call(n - 1) + 1 }
try { mk(30000) } catch (e) { print(e + "\n") }
print(mk(45) + "\n")
// suspend outside a thread suspends the main VM: the host's call returns, the rest never runs
print("suspending\n")
suspend(1)
print("not reached\n")
