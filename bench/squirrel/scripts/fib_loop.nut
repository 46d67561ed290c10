function fib(n) { local a = 0, b = 1; for (local i = 0; i < n; i++) { local t = a + b; a = b; b = t } return a }
local r = 0
for (local k = 0; k < 200000; k++) r = fib(40)
print(r + "\n")
