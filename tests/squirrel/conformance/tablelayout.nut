// Where keys sit in a table, and so the order foreach and sq_next see them,
// through growth, removal, mixed kinds of keys and sizes past the small
// arrays. Each line sums up one order; the expected output was made by the
// table before it had a dense layout and must not change.
function sig(t) {
  local h = 0, n = 0
  foreach (k, v in t) {
    local x = 0
    switch (typeof k) {
    case "integer": x = k; break
    case "string": x = k.len() * 131 + k[k.len() - 1]; break
    case "float": x = (k * 1000).tointeger() + 7; break
    default: x = 3
    }
    local y = typeof v == "integer" ? v : 5
    h = (h * 31 + x * 17 + y) & 0xFFFFFFF
    n++
  }
  return n + ":" + h
}
function keys(t) {
  local s = ""
  foreach (k, v in t) s += k + " "
  return s
}
::seed <- 12345
function rnd(n) {
  seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
  return (seed >> 8) % n
}

// Dense integer keys, in order, reversed and shuffled, across the sizes
// where the slots change hands.
foreach (n in [3, 4, 5, 100, 3072, 3073, 4097, 20000]) {
  local a = {}, b = {}, c = {}
  for (local i = 0; i < n; i++) a[i] <- i
  for (local i = n - 1; i >= 0; i--) b[i] <- i * 2
  local perm = array(n)
  for (local i = 0; i < n; i++) perm[i] = i
  for (local i = n - 1; i > 0; i--) { local j = rnd(i + 1); local x = perm[i]; perm[i] = perm[j]; perm[j] = x }
  foreach (k in perm) c[k] <- k + 1
  print(n + " " + sig(a) + " " + sig(b) + " " + sig(c) + " " + a.len() + "\n")
}

// A key of another kind joins a table of dense keys: before, at and past growth.
foreach (n in [2, 3, 6, 1000, 5000]) {
  foreach (extra in ["s", -1, 1.5, true, n * 4, 1 << 20]) {
    local t = {}
    for (local i = 0; i < n; i++) t[i] <- i
    t[extra] <- 77
    for (local i = n; i < n + 10; i++) t[i] <- i
    print(sig(t) + " " + t[extra] + " ")
  }
  print("\n")
}
local small = {}
for (local i = 0; i < 6; i++) small[i] <- i
small["x"] <- 0
small[-3] <- 0
small[100] <- 0
print(keys(small) + "\n")

// Removal leaves tombstones; growth drops them; the keys come back.
foreach (n in [10, 3000, 6000]) {
  local t = {}
  for (local i = 0; i < n; i++) t[i] <- i
  for (local i = 0; i < n; i += 3) delete t[i]
  local s1 = sig(t)
  for (local i = n; i < n * 2; i++) t[i] <- i
  local s2 = sig(t)
  for (local i = 0; i < n; i += 3) t[i] <- -i
  local s3 = sig(t)
  t.name <- "x"
  for (local i = 1; i < n; i += 3) delete t[i]
  t.other <- 1
  print(s1 + " " + s2 + " " + s3 + " " + sig(t) + " " + t.len() + "\n")
}
// Removed and set again, so often that only tombstones make the table grow.
local churn = {}
for (local r = 0; r < 50; r++) {
  for (local i = 0; i < 40; i++) churn[i] <- i
  for (local i = 0; i < 40; i++) if ((i + r) % 3 != 0) delete churn[i]
}
churn.s <- 1
print(sig(churn) + " " + churn.len() + "\n")
// Another kind of key while tombstones stand: a later key may take one.
local holes = {}
for (local i = 0; i < 10; i++) holes[i] <- i
delete holes[2]
delete holes[5]
holes.s <- 1
holes[18] <- 18
holes[21] <- 21
holes[2] <- 2
print(keys(holes) + "\n")
// A growth to the same size only to drop tombstones, then keys of all kinds.
local purge = {}
for (local i = 0; i < 12; i++) purge[i] <- i
for (local i = 0; i < 6; i++) delete purge[i]
purge[12] <- 12
for (local i = 0; i < 6; i++) purge[i] <- i
foreach (c in "abcdefgh") purge[c.tochar()] <- c
print(keys(purge) + "\n")

// Sparse, negative and high keys; strings; large mixed tables.
local sparse = {}
for (local i = 0; i < 3000; i++) sparse[i * 7919 - 10000000] <- i
print(sig(sparse) + "\n")
local strs = {}
for (local i = 0; i < 6000; i++) strs["k" + i] <- i
print(sig(strs) + "\n")
local mixed = {}
for (local i = 0; i < 9000; i++) {
  switch (rnd(4)) {
  case 0: mixed[i] <- i; break
  case 1: mixed["m" + i] <- i; break
  case 2: mixed[rnd(100000) - 50000] <- i; break
  default: if ((i - 1) in mixed) delete mixed[i - 1]
  }
}
print(sig(mixed) + " " + mixed.len() + "\n")

// Iteration by hand: the iterator is the next slot, whatever the layout.
local it = {}
for (local i = 0; i < 8; i++) it[i] <- i
local seen = ""
foreach (k, v in it) {
  seen += k + " "
  if (k == 3) it.late <- 100
  if (k == 5) it[20] <- 20
}
print(seen + "| " + keys(it) + "\n")

// Clones keep the order; the clone of a dense table takes other keys too.
local d = {}
for (local i = 0; i < 5000; i++) d[i] <- i
local dc = clone d
dc.x <- 1
local m = clone mixed
print(sig(dc) + " " + sig(d) + " " + sig(m) + "\n")

// Reads that miss, raw access and delegation on dense keys.
local proto = { [7] = "proto", _get = function(k) { return "got " + k } }
local child = delegate proto : {}
for (local i = 0; i < 5; i++) child[i] <- i
print(child[3] + " " + child[7] + " " + child[9] + " " + child.rawin(9) + " " + (2 in child) + "\n")
local raw = {}
raw.rawset(4, "four")
raw.rawset(0, "zero")
print(raw.rawget(4) + raw.rawget(0) + " " + raw.len() + " " + raw.rawdelete(4) + " " + raw.len() + " " + keys(raw) + "\n")
try { print(raw[1]) } catch (e) { print(e + "\n") }
try { raw[null] <- 1 } catch (e) { print(e + "\n") }
local nulls = {}
for (local i = 0; i < 4; i++) nulls[i] <- null
print(nulls.len() + " " + (2 in nulls) + " " + keys(nulls) + "\n")
nulls.clear()
nulls[1] <- 1
print(nulls.len() + " " + keys(nulls) + "\n")
