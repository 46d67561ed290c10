local counter = {
  n = 0
  function inc(d) { n += d; return this }
}
for (local i = 0; i < 3000000; i++) counter.inc(1)
print(counter.n + "\n")
