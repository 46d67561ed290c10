// literals, comments and escapes of 2.2.4
print(0xFF + " " + 010 + " " + 'a' + " " + '\n' + "\n")
print(0xFFFFFFFF + " " + 2147483648 + "\n")
print(1.5 + " " + 1.e2 + " " + 1.5E+3 + " " + 1.e-2 + "\n")
print("tab\there \"q\" \x41\x42 back\\slash\n")
print(@"verbatim ""quoted"" \n no escape" + "\n")
print(@"two
lines" + "\n")
/* block
   comment */ print("after block\n") // line comment
local a = 1; local b = 2
print(a + b + "\n")
foreach (src in ["1e6", "# comment", "local x = \"open", "'ab'", "0x", "08"]) {
  try { compilestring(src); print("compiled\n") } catch (e) { print(e + "\n") }
}
// A literal with a dot runs on through digits, dots and exponents and is worth
// its longest well-formed prefix; a leading 0 makes octal only before an octal digit.
foreach (src in ["1.2.3", "3.14.15", "1..5", "1.5e3.5", "1.5.e3", "1.e2", "07", "08", "09", "08.5", "0.5", "00", "0x", "0X1F"])
  print(src + " = " + compilestring("return " + src)() + " " + typeof compilestring("return " + src)() + "\n")
foreach (src in ["return 2.0.tostring()", "return 0779", "return 1.e", "return 1.5E+", "x <- @x", "x <- @(a) a",
                 "x <- \x01", "x <- \"ab\\q\"", "x <- '\\q'", "x <- \"\\x\"", "x <- 1 ` 2", "x <- $"]) {
  try { compilestring(src); print("compiled\n") } catch (e) { print(e + "\n") }
}
