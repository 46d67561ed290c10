local t = {}
local keys = {}
for i = 0, 999 do keys[#keys + 1] = "k" .. i end
for _, k in ipairs(keys) do t[k] = 0 end
local sum = 0
for r = 0, 1999 do
  for _, k in ipairs(keys) do t[k] = t[k] + 1 end
end
for k, v in pairs(t) do sum = sum + v end
print(sum)
