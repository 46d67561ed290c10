local p = { x = 0, y = 0, z = 0 }
for i = 0, 4999999 do
  p.x = p.x + 1
  p.y = (p.y + p.x) & 0xFFFF
  p.z = p.y - p.x
end
print(p.z)
