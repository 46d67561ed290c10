// math: results, types, and rand() on the engine's 15-bit generator.
function show(label, value) { print(label + ": " + value + "\n"); }
function fails(label, f) {
  try { f(); print(label + ": no error\n"); } catch (e) { print(label + ": ok\n"); }
}
function f4(x) { return format("%.4f", x); }

show("RAND_MAX", RAND_MAX);
show("PI", f4(PI) + " " + typeof PI);
srand(1);
show("rand from seed 1", rand() + " " + rand() + " " + rand() + " " + rand() + " " + rand());
srand(1);
show("srand restarts", rand());
local inRange = true;
for (local i = 0; i < 1000; i++) { local n = rand(); if (n < 0 || n > RAND_MAX) inRange = false; }
show("rand in range", inRange);

show("abs", abs(-5) + " " + abs(5) + " " + typeof abs(-5));
show("abs of a float", abs(-3.7) + " " + typeof abs(-3.7));
show("fabs", fabs(-2) + " " + typeof fabs(-2));
show("sqrt", sqrt(16) + " " + typeof sqrt(16));
show("trig", f4(sin(PI / 2)) + " " + f4(cos(0)) + " " + f4(tan(PI / 4)));
show("inverse trig", f4(asin(1)) + " " + f4(acos(1)) + " " + f4(atan(1)));
show("atan2 is y, x", f4(atan2(1, 0)) + " " + f4(atan2(0, 1)) + " " + f4(atan2(-1, -1)));
show("exp log", f4(exp(1)) + " " + f4(log(exp(2))) + " " + f4(log10(1000)));
show("pow", pow(2, 10) + " " + typeof pow(2, 10));
show("floor ceil", floor(2.7) + " " + ceil(2.2) + " " + floor(-2.5) + " " + typeof floor(2.7));
fails("sqrt needs a number", function() { sqrt("4"); });
fails("pow needs two arguments", function() { pow(2); });
