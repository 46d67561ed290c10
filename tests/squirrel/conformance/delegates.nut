// default delegates and the base library
print(_version_ + " " + _charsize_ + " " + _intsize_ + " " + _floatsize_ + "\n")
local s = "Hello World"
print(s.len() + " " + s.find("World") + " " + s.find("zz") + " " + s.find("o", 5) + " " + s.slice(-5) + " " + s.slice(0, 5).tolower() + "\n")
try { s.slice(5, 100) } catch (e) { print(e + "\n") }
print(s[0] + " " + typeof s.tostring() + " " + "12".tointeger() + " " + "1.5".tointeger() + " " + "7".tofloat() + "\n")
try { "abc".tointeger() } catch (e) { print(e + "\n") }
print((1.5).tostring() + " " + (3).tostring() + " " + true.tostring() + " " + true.tointeger() + "\n")
local w = [1].weakref()
print(w.ref() + "\n")
local keep = {}
local wr = keep.weakref()
local holder = { r = wr }
print(typeof holder.r + " " + typeof wr + "\n")
keep = null
print(wr.ref() + " " + holder.r + "\n")
print((5).weakref() + "\n")
function named(a, b) {}
local info = named.getinfos()
print(info.name + " " + info.parameters.len() + " " + info.native + "\n")
print(type(print) + " " + typeof print + "\n")
local a = array(2, "x")
print(a[1] + " " + a.len() + "\n")
local st = getstackinfos(1)
print(st.func + " " + st.line + "\n")
function callme() { local here = 1; return getstackinfos(1) }
local st2 = callme()
print(st2.func + " " + st2.locals.here + "\n")
// A level outside the call stack, the most negative one included, has no infos.
foreach (level in [-1, -0x80000000, 0x7FFFFFFF, 1000]) print((getstackinfos(level) == null) + " ")
print("\n")
local ct = getconsttable()
const SEVEN = 7
enum Colour { red, green = 10, blue, name = "n" }
print(SEVEN + " " + Colour.red + " " + Colour.green + " " + Colour.blue + " " + Colour.name + " " + ct.SEVEN + "\n")
const NEG = -3
print(NEG + "\n")
::SEVEN <- "global"
print(SEVEN + " " + ::SEVEN + "\n")
print(collectgarbage() >= 0)
print("\n")
local cyc = {}
cyc.self <- cyc
cyc = null
print((collectgarbage() > 0) + "\n")
print(getroottable() == ::getroottable() ? "root\n" : "no\n")
local t = newthread(print)
print(typeof t + " " + t.getstatus() + "\n")
