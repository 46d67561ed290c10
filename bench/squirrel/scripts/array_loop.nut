local a = array(100000, 0)
for (local i = 0; i < a.len(); i++) a[i] = i
local sum = 0
for (local r = 0; r < 50; r++) {
  local n = a.len()
  for (local i = 0; i < n; i++) sum += a[i] & 7
}
print(sum + "\n")
