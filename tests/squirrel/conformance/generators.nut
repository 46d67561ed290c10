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
