// string: format, strip, split and regexp.
function show(label, value) { print(label + ": " + value + "\n"); }
function fails(label, f) {
  try { f(); print(label + ": no error\n"); } catch (e) { print(label + ": " + e + "\n"); }
}
function spans(list) {
  if (list == null) return "null";
  local out = "";
  foreach (i, s in list) out += (i ? " " : "") + s.begin + "-" + s.end;
  return out;
}
function pieces(list) {
  local out = "" + list.len() + ":";
  foreach (s in list) out += "[" + s + "]";
  return out;
}

show("format", format("%d|%5.2f|%-4s|%x|%c|%%|%s", 42, 3.14159, "ab", 255, 65, "end"));
show("format float as int", format("%d %i", 2.9, -2.9));
show("format int as float", format("%.1f %e", 3, 100));
show("format g", format("%g %G", 0.00001, 1.e20));
show("format width", format("[%6d] [%-6d] [%06d] [%+d]", 12, 12, 12, 12));
fails("format missing argument", function() { format("%d %d", 1); });
fails("format string needs a string", function() { format("%s", 5); });
fails("format integer needs a number", function() { format("%d", "5"); });
fails("format float needs a number", function() { format("%f", null); });
fails("format unknown conversion", function() { format("%y", 1); });
fails("format width too long", function() { format("%123d", 1); });

show("strip", "[" + strip(" \t a b \n") + "]");
show("lstrip", "[" + lstrip("  a b  ") + "]");
show("rstrip", "[" + rstrip("  a b  ") + "]");
show("strip blank", "[" + strip("   ") + "]");

show("split", pieces(split("a,b;c", ",;")));
show("split drops empty pieces", pieces(split("a,,b,", ",")));
show("split leading separator", pieces(split(",a", ",")));
show("split nothing to split", pieces(split("abc", ",")));
show("split only separators", pieces(split(",,", ",")));
show("split empty", pieces(split("", ",")));

local r = regexp("[a-z]+@[a-z]+\\.(com|org)");
show("match whole", r.match("bob@site.org"));
show("match needs the whole string", r.match("mail bob@site.org"));
show("search", spans([r.search("mail bob@site.org now")]));
show("search from", r.search("bob@a.com bob@b.org", 4).begin);
show("search none", r.search("nothing here"));
show("capture", spans(r.capture("to: ann@x.com")));
show("capture from", spans(r.capture("ann@x.com and bo@y.org", 3)));
show("capture none", spans(r.capture("none")));
local opt = regexp("(a)|(b)");
show("capture untaken group", spans(opt.capture("b")));
fails("search start past the end", function():(r) { r.search("abc", 4); });
fails("search negative start", function():(r) { r.search("abc", -1); });

local cases = [
  ["^\\d+$", "12345"], ["^\\d+$", "12a45"], ["\\w+", "_a1"], ["\\s", "\t"], ["\\S+", "ab"],
  ["\\x\\x", "fF"], ["\\X", "g"], ["\\a\\A", "a1"], ["\\c", "\x01"], ["\\C", "x"],
  ["\\p\\P", ".a"], ["\\l\\u", "aB"], ["\\l", "B"], ["\\u", "b"], ["a\\bb", "ab"], ["a\\Bb", "ab"],
  ["x\\b", "x"], ["(?:ab)+", "ababab"], ["(ab|cd){2}", "abcd"], ["a{2,3}", "aaaa"], ["a{2,}", "aaaa"],
  ["[^0-9]+", "abc"], ["[\\d_]+", "1_2"], ["a.c", "a-c"], ["colou?r", "color"], ["\\t\\n", "\t\n"],
  ["a\\.b", "a.b"], ["a\\.b", "axb"], ["a|b|c", "c"], ["a*b", "b"],
];
foreach (c in cases) show("match " + c[0], regexp(c[0]).match(c[1]));

local bad = ["(ab", "ab)", "[ab", "a{2", "*a", "a\\"];
foreach (p in bad) fails("regexp " + p, function():(p) { regexp(p); });

// The regexp constructor runs only on regexps: a blob's buffer is not taken
// for a compiled pattern, nor a regexp's for a buffer.
local buffer = blob(4);
fails("regexp constructor on a blob", function():(buffer) { regexp.constructor.pcall(buffer, "a+"); });
show("blob intact", buffer.len());
local pattern = regexp("a+");
fails("blob constructor on a regexp", function():(pattern) { blob.constructor.pcall(pattern, 4); });
show("regexp intact", pattern.match("aa"));
