// Files, compiled scripts and the system functions, all inside the sandbox.
local f = file("data.bin", "w+b")
f.writen(1234, 'i'); f.writen(2.5, 'f'); f.writen(-3, 's'); f.writen(200, 'b'); f.writen(1.25, 'd')
f.seek(0); print(f.readn('i') + " " + f.readn('f') + " " + f.readn('s') + " " + f.readn('b') + " " + f.readn('d') + "\n")
print(f.tell() + " " + f.len() + " " + f.eos() + " " + f.flush() + "\n")
f.seek(-4, 'e'); f.seek(2, 'c'); f.seek(0, 'b')
local part = f.readblob(6); print(part.len() + typeof part + "\n")
f.writeblob(part); f = null
local again = file("data.bin", "rb"); print(again.len() + "\n"); again = null
local src = file("script.nut", "w")
foreach (ch in "return [vargc, this]") src.writen(ch, 'c')
src = null
print(dofile("script.nut")[0] + "\n")
local loaded = loadfile("script.nut", true); print(typeof loaded + "\n")
writeclosuretofile("code.cnut", function(...) { return [vargc, "text", 1.5, null] })
local code = loadfile("code.cnut"); print(code(1, 2).len() + "\n")
print(dofile("code.cnut", true)[0] + "\n")
rename("code.cnut", "moved.cnut"); print(typeof loadfile("moved.cnut") + "\n")
remove("moved.cnut")
try { loadfile("moved.cnut") } catch (e) { print(e + "\n") }
try { file("missing", "r") } catch (e) { print(e + "\n") }
try { remove("missing") } catch (e) { print(e + "\n") }
stdout.writen(10, 'c'); stderr.flush(); print(stdin.eos() + "\n")
print(typeof clock() + typeof time() + date().year + date(0, 'u').month + (getenv("HOME") != null) + system("true") + "\n")
local b = blob(8)
b.writen(0x01020304, 'i'); b.swap4(); b.swap2(); b.seek(0); print(b.readn('i') + " " + b[0] + " " + b.len() + "\n")
b[1] = 255; b.resize(3); foreach (i, v in b) print(i + ":" + v + " ")
print(castf2i(1.0) + " " + casti2f(0x3f800000) + " " + swap2(0x1234) + " " + swap4(0x12345678) + " " + swapfloat(2.0) + "\n")
local c = clone b; c.writen(7, 'i'); print(b.len() + " " + c.len() + " " + typeof c + "\n")
