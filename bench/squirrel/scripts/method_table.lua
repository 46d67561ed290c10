local counter = { n = 0 }
function counter:inc(d) self.n = self.n + d; return self end
for i = 0, 2999999 do counter:inc(1) end
print(counter.n)
