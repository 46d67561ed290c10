local a = {}
for i = 1, 100000 do a[i] = i - 1 end
local sum = 0
for r = 1, 50 do
  local n = #a
  for i = 1, n do sum = sum + (a[i] & 7) end
end
print(sum)
