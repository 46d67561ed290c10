local x, v = 0.0, 1.0
for i = 0, 9999999 do
  x = x + v * 0.5
  v = v * 0.999 + 0.001
end
print(x)
