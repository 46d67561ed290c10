// integer and float arithmetic, conversions, bitwise operators
print(7 / 2 + " " + -7 / 2 + " " + 7 % 3 + " " + -7 % 3 + "\n")
print(7 / 2.0 + " " + 1.0 / 3 + " " + 2.0 + " " + 100.0 * 100000 + " " + 123456789.0 + "\n")
print(2147483647 + 1 + " " + (-2147483647 - 1) / -1 + " " + (-2147483647 - 1) % -1 + "\n")
print(10 / 0.0 + " " + 5.5 % 2 + " " + -0.0 + "\n")
function tryIt(f) { try { print(f() + "\n") } catch (e) { print(e + "\n") } }
tryIt(function() { return 1 / 0 })
tryIt(function() { return 1 % 0 })
tryIt(function() { return {} + 1 })
tryIt(function() { return null - 1 })
print("a" + null + " " + 1 + "x" + " " + true + "\n")
print((5 & 3) + " " + (5 | 3) + " " + (5 ^ 3) + " " + ~5 + " " + (1 << 32) + " " + (1 << 31) + "\n")
print((-16 >> 2) + " " + (-16 >>> 28) + "\n")
tryIt(function() { return 1.5 & 1 })
print((1 < 2) + " " + (2 <= 1) + " " + ("abc" < "abd") + " " + (null < 1) + " " + !0 + " " + !"" + "\n")
print((1 == 1.0) + " " + (true == 1) + " " + ("a" == "a") + " " + ([] == []) + "\n")
print((null && 1) + " " + (0 || "x") + " " + (1 && 2) + "\n")
print((5).tofloat() + " " + (5.7).tointeger() + " " + (-5.7).tointeger() + " " + (65).tochar() + " " + "12".tointeger() + " " + "1.5".tofloat() + "\n")
local i = 5
i += 2; i -= 1; i *= 3; i /= 2; i %= 5
print(i + " " + i++ + " " + i + " " + ++i + " " + --i + "\n")
print(1 + 2 * 3 - 4 / 2 + " " + (1 + 2) * 3 + "\n")
tryIt(function() { return 1 < "a" })
print(typeof 1 + " " + typeof 1.0 + " " + typeof "s" + " " + typeof null + " " + typeof true + "\n")
print((1.e30).tointeger() + " " + (-1.e30).tointeger() + " " + (0.0 / 0.0).tointeger() + " " + (-2.5).tointeger() + "\n")
// concatenation formats integers itself; long strings built two ways are one key
local a = ["x" + -2147483648, 0 + "", "" + 2147483647, "" + -0, 1.5 + "s", "n" + null, "b" + true]; foreach (x in a) print(x + "|"); local t = {}
local long = ""; for (local i = 0; i < 300; i++) long += "ab"; t[long] <- 1; t[long + "c"] <- 2; t[long.slice(0, 599) + "b"] <- 3; print(t.len() + " " + t[long] + " " + t[long + "c"] + "\n")

