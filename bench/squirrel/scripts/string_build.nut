local total = 0
for (local r = 0; r < 200; r++) {
  local parts = []
  for (local i = 0; i < 1000; i++) parts.append("item" + i)
  local s = ""
  for (local i = 0; i < 100; i++) s += parts[i]
  total += s.len()
}
print(total + "\n")
