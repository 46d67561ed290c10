local t = {}
local keys = []
for (local i = 0; i < 1000; i++) keys.append("k" + i)
foreach (k in keys) t[k] <- 0
local sum = 0
for (local r = 0; r < 2000; r++) {
  foreach (k in keys) { t[k] = t[k] + 1 }
}
foreach (k, v in t) sum += v
print(sum + "\n")
