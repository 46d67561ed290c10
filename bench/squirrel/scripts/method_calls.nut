class Counter {
  n = 0
  function inc(d) { n += d; return this }
  function get() { return n }
}
local c = Counter()
for (local i = 0; i < 3000000; i++) c.inc(1)
print(c.get() + "\n")
