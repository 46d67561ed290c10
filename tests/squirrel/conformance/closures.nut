// free variables, default parameters, varargs, environments, tail calls
local x = 10
local f = function(a) : (x) { return a + x }
x = 20
print(f(1) + "\n")
function outer() {
  local y = 5
  return function() : (y) { return y * 2 }
}
print(outer()() + "\n")
local hidden = 3
function noCapture() { return hidden }
try { noCapture() } catch (e) { print(e + "\n") }
function defs(a, b = 2, c = "c") { return a + " " + b + " " + c }
print(defs(1) + " | " + defs(1, 5) + " | " + defs(1, 5, 6) + "\n")
try { defs() } catch (e) { print(e + "\n") }
try { defs(1, 2, 3, 4) } catch (e) { print(e + "\n") }
local counter = 0
function once(v = counter++) { return v }
print(once() + " " + once() + " " + counter + "\n")
function va(a, ...) {
  local s = a + ":" + vargc
  for (local i = 0; i < vargc; i++) s += " " + vargv[i]
  return s
}
print(va(1) + " | " + va(1, 2, 3) + "\n")
local obj = { n = "obj", who = function() { return n } }
local other = { n = "other" }
print(obj.who() + " " + obj.who.call(other) + " " + obj.who.acall([other]) + "\n")
local bound = obj.who.bindenv(other)
print(bound() + "\n")
function countdown(n) { if (n == 0) return "done"; return countdown(n - 1) }
print(countdown(100000) + "\n")
function sum(a, b) { return a + b }
print(sum.pcall(null, 1, 2) + " " + sum.pacall([null, 3, 4]) + "\n")
local adder = function(n) : (x) { x += n; return x }
print(adder(1) + " " + adder(1) + "\n")
function globalFn() { return "root" }
print(::globalFn() + "\n")
