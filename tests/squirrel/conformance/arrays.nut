// arrays and the array default delegate
local a = [3, 1, 2]
a.append(4); a.push(0)
print(a.len() + " " + a.top() + " " + a.pop() + " " + a.len() + "\n")
a.sort()
foreach (v in a) print(v + " ")
print("\n")
a.sort(function(x, y) { return y - x })
foreach (v in a) print(v + " ")
print("\n")
a.reverse()
a.insert(0, 9)
print(a[0] + " " + a.remove(0) + " " + a.len() + "\n")
a.resize(6, "f")
print(a[5] + " " + a.len() + "\n")
local s = a.slice(1, 3)
print(s.len() + " " + s[0] + s[1] + " " + a.slice(-2).len() + "\n")
a.extend([7, 8])
print(a.len() + "\n")
try { a[100] } catch (e) { print(e + "\n") }
try { a[-1] = 0 } catch (e) { print(e + "\n") }
try { [].pop() } catch (e) { print(e + "\n") }
local b = array(3, 0)
b[1] = 5
print(b[0] + " " + b[1] + " " + (1 in b) + " " + (3 in b) + "\n")
local c = clone b
c[0] = 1
print(b[0] + " " + c[0] + "\n")
b.clear()
print(b.len() + "\n")
local m = [[1, 2], [3, 4]]
local count = 0
m[1][0] = count += 10
print(m[1][0] + " " + count + "\n")
foreach (i, ch in "ab") print(i + "=" + ch + " ")
print("\n")
try { array(2000000000) } catch (e) { print(e + "\n") }
// sort is 2.2.4's own quicksort: where equal elements end up is part of its behaviour
function show(a) { local s = ""; foreach (x in a) s += (typeof x == "table" ? x.k + "/" + x.id : x + ":" + (typeof x)[0].tochar()) + " "; return s }
local recs = []
foreach (i, k in [2, 1, 2, 1, 1, 2, 1]) recs.append({k = k, id = i})
recs.sort(function(a, b) { return a.k - b.k })
print(show(recs) + "\n")
local mixed = [3, 3.0, 3, 3.0, 1]
mixed.sort()
print(show(mixed) + "\n")
// a float result counts as its integer part; a bool as 1 or 0, null as 0
foreach (r in [function(x, y) { return (x - y) * 0.5 }, function(x, y) { return (x - y) * -0.9 },
               function(x, y) { return (x - y) * 1.5 }, function(x, y) { return x > y }, function(x, y) { return null }]) {
  local a = [4, 1, 3, 0, 2]
  a.sort(r)
  print(show(a) + "\n")
}
// a comparison that throws leaves the array as far as the sort got; one that
// says "greater" whatever it is given runs the scan off the array
::calls <- 0
local part = [4, 3, 9, 1, 2, 8, 7]
try { part.sort(function(x, y) { if (++::calls == 9) throw "stop"; return x - y }) } catch (e) { print(e + " after " + ::calls + ": ") }
print(show(part) + "\n")
try { [3, 1, 2].sort(function(x, y) { return 1 }) } catch (e) { print(e + "\n") }
local grown = [3, 1, 2]
grown.sort(function(x, y) : (grown) { grown.append(0); return x - y })
print(show(grown) + "\n")
