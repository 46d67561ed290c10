local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({n = 0}, Counter) end
function Counter:inc(d) self.n = self.n + d return self end
function Counter:get() return self.n end
local c = Counter.new()
for i = 0, 2999999 do c:inc(1) end
print(c:get())
