local function make(k) return function(x) return (x + k) & 0xFFFF end end
local s = 0
for r = 0, 1999 do
  local fs = {}
  for i = 0, 99 do fs[#fs + 1] = make(i) end
  for _, f in ipairs(fs) do s = f(s) end
end
local add = make(7)
for i = 0, 2999999 do s = add(s) end
print(s)
