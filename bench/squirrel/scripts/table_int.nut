local t = {}
for (local i = 0; i < 200000; i++) t[i] <- i
local s = 0
for (local r = 0; r < 20; r++)
  for (local i = 0; i < 200000; i++) t[i] = (t[i] + s) & 0xFFFF
foreach (k, v in t) s = (s + v) & 0xFFFFFF
print(s + "\n")
