local s = 0
for (local i = 0; i < 10000000; i++) s += iabs(i)
print(s + "\n")
