local s = 0
for (local i = 0; i < 20000000; i++) s = (s + i * 3 - (i >> 2)) & 0xFFFF
print(s + "\n")
