// errors: throw, try/catch, runtime error texts, nesting limits
try { throw "text" } catch (e) { print(e + "\n") }
try { throw { code = 5 } } catch (e) { print(e.code + "\n") }
try { throw 12 } catch (e) { print(typeof e + "\n") }
function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1) }
print(deep(20000) + "\n")
try { deep(100000) } catch (e) { print(e + "\n") }
try { local n = null; n() } catch (e) { print(e + "\n") }
try { local t = {}; t.f() } catch (e) { print(e + "\n") }
try { assert(1 == 2) } catch (e) { print(e + "\n") }
assert(true)
function thrower() { throw "inner" }
function middle() { try { thrower() } catch (e) { throw "wrapped " + e } }
try { middle() } catch (e) { print(e + "\n") }
local src = "local x = " + "(".len() * 0
local nested = ""
for (local i = 0; i < 500; i++) nested += "("
nested += "1"
for (local i = 0; i < 500; i++) nested += ")"
try { compilestring("return " + nested) } catch (e) { print(e + "\n") }
local blocks = ""
for (local i = 0; i < 500; i++) blocks += "{"
try { compilestring(blocks) } catch (e) { print(e + "\n") }
try { compilestring("local = 1") } catch (e) { print(e + "\n") }
try { compilestring("if (x) { a(); } b();") } catch (e) { print(e + "\n") }
try { compilestring("x <- ") } catch (e) { print(e + "\n") }
try { compilestring("local a; a <- 1") } catch (e) { print(e + "\n") }
try { compilestring("break") } catch (e) { print(e + "\n") }
print(compilestring("return 1 + 2")() + "\n")
for (local i = 0; i < 3; i++) { try { if (i == 1) continue; print(i + " ") } catch (e) {} }
print("\n")
local caughtInLoop = 0
while (true) { try { caughtInLoop++; if (caughtInLoop > 2) break; throw "x" } catch (e) {} }
print(caughtInLoop + "\n")
local chain = "local x = 250\nif (x == 0) return 0\n"
for (local i = 1; i < 300; i++) chain += "else if (x == " + i + ") return " + i + "\n"
print(compilestring(chain)() + "\n")
// a `_get` that fails, even by running out of stack, means "no such slot"
class Recursive { function _get(k) { return this[k] } }
try { Recursive().foo } catch (e) { print(e + "\n") }
function sortRec(n) { [3, 1, 2].sort(function(x, y) : (n) { sortRec(n + 1); return x - y }) }
try { sortRec(0) } catch (e) { print(e + "\n") }
try { "abc".slice("x") } catch (e) { print(e + "\n") }
// call and acall report an error to the handler where it happens, before a
// catch outside sees it; pcall and pacall do not
seterrorhandler(function(e) { print("handler: " + e + "\n") })
local thrower = function(x) { throw "thrown " + x }
foreach (how in ["call", "acall", "pcall", "pacall"]) {
  try {
    if (how == "call") thrower.call(this, how)
    else if (how == "pcall") thrower.pcall(this, how)
    else thrower[how]([this, how])
  } catch (e) { print("caught " + e + "\n") }
}
// an error leaving nested call()s is reported once at each call it leaves
function inner() { throw "deep" }
function middle() { inner.call(this) }
try { middle.call(this) } catch (e) { print("caught " + e + "\n") }
// what a thread raises is its caller's to report, but a thread whose function
// cannot start (the wrong number of arguments) reports it itself
try { newthread(function() { throw "in thread" }).call() } catch (e) { print("caught " + e + "\n") }
local two = newthread(function(a, b) { return a })
try { two.call(1) } catch (e) { print("caught " + e + "\n") }
print(two.getstatus() + " " + two.call(1, 2) + "\n")
seterrorhandler(null)
// script entered from native code nests 100 levels in all, this script's own included
::depth <- 0
local chain = delegate { _get = function(k) { ::depth++; return this[k + "x"] } } : {}
try { chain.a } catch (e) { print(::depth + " levels of _get, then " + e + "\n") }
::depth = 0
function cmp(x, y) { ::depth++; [2, 1].sort(cmp); return 0 }
try { [2, 1].sort(cmp) } catch (e) { print(::depth + " levels of sort, then " + e + "\n") }
// the table setters answer null; a null root table fails lookups, never crashes
local root = getroottable()
print(typeof setroottable({}) + " " + typeof setconsttable(getconsttable()) + "\n")
setroottable(null)
try { ::print("unreachable\n") } catch (e) { root.print(e + "\n") }
try { ::x <- 1 } catch (e) { root.print(e + "\n") }
try { undefinedName } catch (e) { root.print(e + "\n") }
setroottable(root)
// statements and declarations 2.2.4 refuses
enum E { a, b }
foreach (src in ["local t = {}; t.x <- 1", "function f() {}; f()", "local a = 1;; local b = 2", "local a = 1; local b = 2",
                 "local t = {};", "{ local t = {}; t.x <- 1 }", "function g() { local t = {}; t.x <- 1 }",
                 "local e = E", "print(E)", "local e = E.b", "function f(a, b = 5, ...) {}", "local g = function(a = 1, ...) {}",
                 "function h(a, ...) {}"]) {
  try { compilestring(src); print("compiles: " + src + "\n") } catch (e) { print(e + ": " + src + "\n") }
}
