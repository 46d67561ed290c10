// reference counting: deterministic death, long chains, cycles, weak references
local head = null
for (local i = 0; i < 200000; i++) head = { next = head }
local w = head.weakref()
head = null
print((w.ref() == null) + "\n")
local a = {}, b = {}
a.b <- b; b.a <- a
local wa = a.weakref()
a = null; b = null
print((wa.ref() != null) + " ")
collectgarbage()
print((wa.ref() == null) + "\n")
class Node { other = null }
local n1 = Node(), n2 = Node()
n1.other = n2; n2.other = n1
local wn = n1.weakref()
n1 = null; n2 = null
print((collectgarbage() > 0) + " " + (wn.ref() == null) + "\n")
local arr = []
arr.append(arr)
local wr = arr.weakref()
arr = null
collectgarbage()
print((wr.ref() == null) + "\n")
