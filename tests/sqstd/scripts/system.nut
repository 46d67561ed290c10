// system: environment, commands, clocks, dates and file operations.
function show(label, value) { print(label + ": " + value + "\n"); }
function fails(label, f) {
  try { f(); print(label + ": no error\n"); } catch (e) { print(label + ": " + e + "\n"); }
}

show("getenv set", typeof getenv("PATH"));
show("getenv unset", getenv("OSTREL_SURELY_NOT_SET_12345"));
show("system exit status", system("exit 3"));
show("system success", system("true"));
local c0 = clock();
show("clock", typeof c0 + " " + (c0 >= 0));
local spin = 0;
for (local i = 0; i < 10000; i++) spin += i;
show("clock goes on", clock() >= c0);
show("time", typeof time() + " " + (time() > 1700000000));

local d = date(0, 'u');
show("epoch", d.year + "-" + d.month + "-" + d.day + " " + d.hour + ":" + d.min + ":" + d.sec + " wday " + d.wday + " yday " + d.yday);
local d2 = date(951782400, 'u');  // 2000-02-29 00:00:00 UTC
show("leap day", d2.year + "-" + d2.month + "-" + d2.day + " wday " + d2.wday + " yday " + d2.yday);
local now = date();
show("local date fields", typeof now.year + " " + (now.month >= 0 && now.month <= 11));

local path = tempdir + "/sys_a.txt";
local f = file(path, "w");
f.writen('x', 'b');
f = null;
rename(path, tempdir + "/sys_b.txt");
fails("renamed away", function():(path) { file(path, "r"); });
local g = file(tempdir + "/sys_b.txt", "r");
show("renamed file", g.readn('b'));
g = null;
remove(tempdir + "/sys_b.txt");
fails("remove missing", function() { remove(tempdir + "/sys_b.txt"); });
fails("rename missing", function() { rename(tempdir + "/nothing", tempdir + "/other"); });
