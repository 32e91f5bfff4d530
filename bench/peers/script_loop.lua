-- The same algorithms as bench/script_bench.cpp runs in KPX; prints the seconds one run takes,
-- or with a second argument "value" the loop's result instead (as script_loop.kpx prints it).
local which = arg[1]
local doc = {}
if which == "lines" then
  for i = 1, 10000 do doc[i] = "a line of the document" end
end
local t0 = os.clock()
local s = 0
if which == "loop" then
  for i = 1, 1000000 do
    s = s + i * 3
    if s % 7 == 0 then s = s - 1 end
  end
elseif which == "real" then
  local x, y = 0.0, 1.5
  for i = 1, 1000000 do
    x = x + y * 0.5 - i / 4000000.0
    if x > 1000.0 then x = x - 999.5 end
  end
elseif which == "concat" then
  local s = ""
  while #s < 102400 do s = s .. "abcdefghij" end
elseif which == "calls" then
  local n = 0
  for i = 1, 100000 do
    n = n + #string.sub(tostring(i), 2, 4) + (string.find(tostring(i), "5", 1, true) or 0)
  end
elseif which == "lines" then
  for i = 1, #doc do doc[i] = doc[i] .. "!" end
end
if arg[2] == "value" then print(s) else print(os.clock() - t0) end
