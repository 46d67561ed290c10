// behaviours of 2.2.4 that scripts rely on, one line each
local t = { a = 1 }
print(("a" in t == true) + "\n")
class Shadow { function _get(k) { return function() { return "from _get" } } }
print(Shadow().getclass() + "\n")
class Plain {}
print((Plain().getclass() == Plain) + "\n")
print(ARGS.len() + " " + ARGS[0] + " " + ARGS[1] + "\n")
function noReturn() {}
print(noReturn() + "\n")
local x = 0
if (x) print("no\n") else print("falsy zero\n")
print(("" ? "empty string is true" : "false") + "\n")
print(typeof ::print + "\n")
local st = function() { return getstackinfos(1).func }()
print(st + "\n")
