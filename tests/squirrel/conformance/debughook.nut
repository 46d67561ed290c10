// setdebughook: call, line and return events of script functions
function add(a, b) {
  local s = a + b
  return s
}
local events = []
setdebughook(function(type, src, line, name) : (events) { events.append(type.tochar() + line + (name ? name : "?")) })
add(1, 2)
setdebughook(null)
foreach (e in events) print(e + " ")
print("\n")
// A hook set and cleared by a running function: its events start at the
// next instruction and stop at once.
function counted() {
  local seen = []
  for (local i = 0; i < 3; i++) {
    if (i == 1) setdebughook(function(type, src, line, name) : (seen) { seen.append(type.tochar() + line) })
    if (i == 2) setdebughook(null)
  }
  return seen
}
foreach (e in counted()) print(e + " ")
print("\n")
