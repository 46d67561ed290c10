local function fib(n) local a, b = 0, 1 for i = 0, n - 1 do local t = a + b; a = b; b = t end return a end
local r = 0
for k = 0, 199999 do r = fib(40) end
print(r)
