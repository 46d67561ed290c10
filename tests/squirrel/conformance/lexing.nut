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
