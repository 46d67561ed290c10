// Requests past what memory allows, each ending in a script error that is caught.
local s = "x"
try { while (true) s += s } catch (e) { print(e + " " + s.len() + "\n") }
foreach (n in [1 << 26, (1 << 26) + 1, 0x7FFFFFFF, -1]) try { print(array(n).len() + "\n") } catch (e) { print(e + "\n") }
local a = []
foreach (n in [1 << 25, 0x7FFFFFFF, -5]) try { a.resize(n) } catch (e) { print(e + "\n") }
foreach (n in [1 << 30, 0x7FFFFFFF, -1]) try { print(blob(n).len() + "\n") } catch (e) { print(e + "\n") }
local b = blob(); try { b.resize(0x7FFFFFF0) } catch (e) { print(e + "\n") }
try { b.seek(0x7FFFFFFF); b.writen(1, 'i') } catch (e) { print(e + "\n") }
try { print(format("%s%s%s%s", s, s, s, s).len() + "\n") } catch (e) { print(e + "\n") }
try { regexp("a{65535}{65535}") } catch (e) { print(e + "\n") }
try { print(regexp("(a*)*b").match(s.slice(0, 10000)) + "\n") } catch (e) { print(e + "\n") }
s = null
print(clone regexp("a+") + " " + typeof regexp("b").capture("b") + "\n")
try { clone stdout } catch (e) { print(e + "\n") }
local t = {}
try { for (local i = 0; ; i++) t[i] <- [i, "v" + i] } catch (e) { print(e + " " + t.len() + "\n") }
