// loops: counting loops, conditions at the bottom, break and continue
local s = ""
for (local i = 0; i < 5; i++) s += i
for (local i = 5; i > 0; i--) s += i
for (local i = 0; i <= 2; i++) s += "."
for (local i = 0.5; i < 3; i++) s += "f" + i
print(s + "\n")
local n = 10, count = 0
for (local i = 0; i < n; i++) { if (i == 2) continue; if (i == 6) break; n = 8; count++ }
print(count + " " + n + "\n")
for (local i = 10; i < 3; i++) print("never\n")
local k = 0
for (; k < 3; k++) {}
print(k + "\n")
local j = 0
while (j < 1000) j += 7
print(j + "\n")
do { j -= 100 } while (j > 0)
print(j + "\n")
for (local i = 0, t = 0; i < 3 && t < 10; i++, t += 4) print(i + ":" + t + " ")
print("\n")
for (local i = 0; i < 3; i += 1) print(i)
print("\n")
local x = "a"
for (local i = 0; i < 3; i++) { x += i; if (i == 1) i = 5 }
print(x + "\n")
