local abs = math.abs
local s = 0
for i = 0, 9999999 do s = (s + abs(i)) & 0xFFFFFFFF end
print(s)
