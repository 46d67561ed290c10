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
