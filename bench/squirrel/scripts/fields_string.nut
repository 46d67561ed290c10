local p = { x = 0, y = 0, z = 0 }
for (local i = 0; i < 5000000; i++) {
  p.x = p.x + 1
  p.y = (p.y + p.x) & 0xFFFF
  p.z = p.y - p.x
}
print(p.z + "\n")
