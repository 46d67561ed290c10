local t = {}
for i = 0, 199999 do t[i] = i end
local s = 0
for r = 0, 19 do
  for i = 0, 199999 do t[i] = (t[i] + s) & 0xFFFF end
end
for k, v in pairs(t) do s = (s + v) & 0xFFFFFF end
print(s)
