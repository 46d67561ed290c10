// io: file objects, the standard streams, dofile/loadfile, compiled scripts
// and import.
function show(label, value) { print(label + ": " + value + "\n"); }
function fails(label, f) {
  try { f(); print(label + ": no error\n"); } catch (e) { print(label + ": " + e + "\n"); }
}
local fixtures = "tests/sqstd/scripts/fixtures/";

local path = tempdir + "/io_a.bin";
local f = file(path, "wb+");
f.writen(1234, 'i');
f.writen(2.5, 'f');
show("file len", f.len());
show("file tell", f.tell());
f.seek(0);
show("file readn", f.readn('i') + " " + f.readn('f'));
show("file eos before reading past the end", f.eos());
fails("file readn past the end", function():(f) { f.readn('i'); });
show("file eos after", f.eos());
f.seek(0);
local part = f.readblob(4);
show("file readblob", part.len() + " " + part[0] + " " + part[1]);
local w = blob();
w.writen(0x44434241, 'i');
f.seek(0, 'e');
f.writeblob(w);
show("file len after writeblob", f.len());
f.seek(-4, 'e');
show("file read back", f.readn('b') + " " + f.readn('b'));
show("file flush", f.flush());
f = null;
local again = file(path, "rb");
show("file reopened", again.len());
again = null;
fails("file missing", function() { file(tempdir + "/no/such/file", "r"); });
show("stdout", typeof stdout + " " + (stdout instanceof file) + " " + (stderr instanceof file) + " " + (stdin instanceof file));

show("dofile", dofile(fixtures + "plain.nut"));
local t = { marker = "the caller's this", run = function():(fixtures) { return dofile(fixtures + "this.nut"); } };
show("dofile this", t.run());
show("dofile with backslashes", dofile("tests\\sqstd\\scripts\\fixtures\\plain.nut"));
show("dofile bom", dofile(fixtures + "bom.nut"));
local fn = loadfile(fixtures + "plain.nut");
show("loadfile", typeof fn + " " + fn());
fails("loadfile missing", function() { loadfile(tempdir + "/missing.nut"); });
fails("dofile missing", function() { dofile(tempdir + "/missing.nut"); });
fails("loadfile syntax error, quiet", function():(fixtures) { loadfile(fixtures + "syntax.nut"); });
fails("loadfile syntax error, raised", function():(fixtures) { loadfile(fixtures + "syntax.nut", true); });
fails("dofile syntax error, raised", function():(fixtures) { dofile(fixtures + "syntax.nut", true); });
fails("loadfile utf16", function():(fixtures) { loadfile(fixtures + "utf16.nut"); });

local main = loadfile(fixtures + "compiled_src.nut");
writeclosuretofile(tempdir + "/c.cnut", main);
local back = loadfile(tempdir + "/c.cnut");
show("compiled loadfile", typeof back + " " + back());
show("compiled dofile", dofile(tempdir + "/c.cnut"));

local captured = 1;
fails("writeclosuretofile with free variables", function():(captured) {
  writeclosuretofile(tempdir + "/free.cnut", function():(captured) { return captured; });
});
fails("writeclosuretofile to a missing folder", function() { writeclosuretofile(tempdir + "/no/such/x.cnut", function() {}); });

local whole = file(tempdir + "/c.cnut", "rb");
local bytes = whole.readblob(whole.len());
whole = null;
show("compiled tag", format("%02X%02X", bytes[0], bytes[1]));
local damaged = clone bytes;
damaged[damaged.len() - 1] = damaged[damaged.len() - 1] ^ 0x20;
local out = file(tempdir + "/damaged.cnut", "wb");
out.writeblob(damaged);
out = null;
fails("damaged compiled file", function() { loadfile(tempdir + "/damaged.cnut"); });
bytes.resize(bytes.len() - 3);
out = file(tempdir + "/cut.cnut", "wb");
out.writeblob(bytes);
out = null;
fails("truncated compiled file", function() { loadfile(tempdir + "/cut.cnut"); });
fails("truncated compiled dofile", function() { dofile(tempdir + "/cut.cnut"); });

// A stream class's constructor runs only on instances of its own class: a
// file never holds a blob's buffer, nor a blob a file (which is not opened).
local plainBlob = blob(4);
fails("file constructor on a blob", function():(plainBlob) { file.constructor.pcall(plainBlob, tempdir + "/never", "w"); });
fails("file never opened", function() { file(tempdir + "/never", "r"); });
show("blob intact", plainBlob.len() + " " + plainBlob[0]);
local hostFile = file(tempdir + "/host", "w");
fails("blob constructor on a file", function():(hostFile) { blob.constructor.pcall(hostFile, 8); });
hostFile.writen(7, 'i');
show("file intact", hostFile.len());
hostFile = null;

import(fixtures + "module");
show("import script", imported_value + " " + imported_fn());
imported_value = 0;
import(fixtures + "module.nut");
show("import with extension", imported_value);
fails("import missing", function() { import("tests/sqstd/no_such_module"); });
import(nativemodule);
show("import native", native_hello("squirrel"));
