function make(k) { return function(x):(k) { return (x + k) & 0xFFFF } }
local s = 0
for (local r = 0; r < 2000; r++) {
  local fs = []
  for (local i = 0; i < 100; i++) fs.append(make(i))
  foreach (f in fs) s = f(s)
}
local add = make(7)
for (local i = 0; i < 3000000; i++) s = add(s)
print(s + "\n")
