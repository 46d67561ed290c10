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
