// generators: yield, resume, foreach, status
function gen(n) { for (local i = 1; i <= n; i++) yield i * 10; return "ret" }
local g = gen(2)
print(g.getstatus() + " " + resume g + " " + resume g + " " + resume g + " " + g.getstatus() + "\n")
try { resume g } catch (e) { print(e + "\n") }
foreach (k, v in gen(3)) print(k + ":" + v + " ")
print("\n")
function fibs() { local a = 0, b = 1; while (true) { yield a; local t = a + b; a = b; b = t } }
local f = fibs(), out = ""
for (local i = 0; i < 10; i++) out += resume f + " "
print(out + "\n")
function withTry() { try { yield 1; throw "inside" } catch (e) { yield "caught " + e } yield 3 }
foreach (v in withTry()) print(v + " ")
print("\n")
local gg = gen(1)
print(typeof gg + "\n")
function failing() { yield 1; throw "gen error" }
local fg = failing()
resume fg
try { resume fg } catch (e) { print(e + " " + fg.getstatus() + "\n") }
// a vararg generator keeps its extra arguments across yields
function each(prefix, ...) { for (local i = 0; i < vargc; i++) yield prefix + vargv[i]; return vargc }
foreach (v in each("a", 1, 2.5, "x")) print(v + " ")
print("\n")
local ve = each("b", 1)
print((resume ve) + " " + (resume ve) + " " + ve.getstatus() + "\n")
foreach (v in each("none")) print("unexpected ")
function dflt(a, b = 5) { yield a + b }
function va(a, ...) { yield vargc; yield vargc > 0 ? vargv[vargc - 1] : "-" }
foreach (v in dflt(1)) print(v + " ")
foreach (v in va(1)) print(v + " ")
foreach (v in dflt(1, 2)) print(v + " ")
foreach (v in va(1, 3, 4)) print(v + " ")
print("\n")
try { each() } catch (e) { print(e + "\n") }
local vc = each.call(this, "c", 7, 8)
print((resume vc) + (resume vc) + "\n")
// generators resuming generators run in one loop, however deep
function nest(n) { if (n > 0) foreach (v in nest(n - 1)) yield v + 1; else yield 0 }
foreach (v in nest(20000)) print(v + " ")
function chain(n) {
  if (n == 0) yield "bottom"
  else yield resume chain(n - 1)
}
print(resume chain(20000) + "\n")
