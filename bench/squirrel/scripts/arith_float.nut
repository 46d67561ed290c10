local x = 0.0, v = 1.0
for (local i = 0; i < 10000000; i++) {
  x = x + v * 0.5
  v = v * 0.999 + 0.001
}
print(x + "\n")
