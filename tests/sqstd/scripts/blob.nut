// blob: the stream methods, indexing, resizing and swapping, and the
// bit-casting globals.
function show(label, value) { print(label + ": " + value + "\n"); }
function fails(label, f) {
  try { f(); print(label + ": no error\n"); } catch (e) { print(label + ": " + e + "\n"); }
}

local b = blob();
show("empty len", b.len());
show("empty eos", b.eos());
b.writen(-2, 'c');
b.writen(200, 'b');
b.writen(-300, 's');
b.writen(65000, 'w');
b.writen(-100000, 'i');
b.writen(123456, 'l');
b.writen(1.5, 'f');
b.writen(0.25, 'd');
b.writen(7.9, 'i');
show("len after writes", b.len());
show("tell", b.tell());
show("eos at end", b.eos());
show("flush", b.flush());
b.seek(0);
show("c", b.readn('c'));
show("b", b.readn('b'));
show("s", b.readn('s'));
show("w", b.readn('w'));
show("i", b.readn('i'));
show("l", b.readn('l'));
show("f", b.readn('f'));
show("d", b.readn('d'));
show("float written as i", b.readn('i'));
fails("readn past the end", function():(b) { b.readn('i'); });

b.seek(-4, 'e');
show("seek from end", b.tell());
b.seek(2, 'c');
show("seek from here", b.tell());
fails("seek past the end", function():(b) { b.seek(100); });
fails("seek before the start", function():(b) { b.seek(-1); });
fails("bad origin", function():(b) { b.seek(0, 'x'); });
fails("bad type code", function():(b) { b.writen(1, 'q'); });

local c = blob(4);
show("sized len", c.len());
show("zero filled", c[0] + c[1] + c[2] + c[3]);
c[0] = 0x41;
c[1] = 0x142;  // only the low byte is kept
show("indexed", c[0] + " " + c[1]);
fails("index past the end", function():(c) { return c[4]; });
fails("negative index", function():(c) { c[-1] = 1; });
fails("a key that is not a byte index", function():(c) { return c.nothing; });
fails("negative size", function() { return blob(-1); });

c.resize(6);
show("resized", c.len() + " " + c[5]);
c.resize(2);
show("shrunk", c.len() + " " + c.tell());

local s = blob();
s.writen(0x0102, 'w');
s.writen(0x03040506, 'i');
s.swap2();
s.seek(0);
show("swap2", format("%04x %08x", s.readn('w'), s.readn('i')));
s.swap2();
s.swap4();
s.seek(0);
show("swap4", format("%08x %04x", s.readn('i'), s.readn('w')));

local src = blob();
src.writen(0x64636261, 'i');
src.seek(1);
local part = src.readblob(2);
show("readblob", part.len() + " " + part[0] + " " + part[1]);
show("readblob leaves", src.tell());
local big = src.readblob(1000);
show("readblob short", big.len());
fails("readblob at end", function():(src) { src.readblob(1); });
local dst = blob();
dst.writeblob(part);
dst.writeblob(part);
show("writeblob", dst.len() + " " + dst[3]);
fails("writeblob of a non-blob", function():(dst) { dst.writeblob({}); });

local copy = clone dst;
copy[0] = 0x7A;
show("clone is separate", dst[0] + " " + copy[0] + " " + copy.len());

show("castf2i", format("%08x", castf2i(1.0)));
show("casti2f", casti2f(0x40490FDB));
show("swap2", format("%04x", swap2(0x1234) & 0xFFFF));
show("swap2 sign", swap2(0x0080));
show("swap4", format("%08x", swap4(0x11223344)));
show("swapfloat twice", swapfloat(swapfloat(2.5)));
show("blob is a class", typeof blob);
