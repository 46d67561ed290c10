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
