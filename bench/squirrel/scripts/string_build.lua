local total = 0
for r = 1, 200 do
  local parts = {}
  for i = 0, 999 do parts[#parts + 1] = "item" .. i end
  local s = ""
  for i = 1, 100 do s = s .. parts[i] end
  total = total + #s
end
print(total)
