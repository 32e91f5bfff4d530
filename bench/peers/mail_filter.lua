-- The work of mail_filter.kpx: prints the filtered mail of the file named first, each line
-- followed by CR LF as `tovi script run` prints its Document.
local lines = {}
for line in io.lines(arg[1]) do lines[#lines + 1] = line end
local out = {}
local para = ""
for i = 1, #lines do
  local line = lines[i]
  if line == "-- " then break end
  if line:sub(1, 1) ~= ">" then
    local p = line:find("colour", 1, true)
    while p do
      line = line:sub(1, p - 1) .. "color" .. line:sub(p + 6)
      p = line:find("colour", 1, true)
    end
    line = line:gsub("[%s]+$", "")
    if line == "" then
      if para ~= "" then
        out[#out + 1] = para
        para = ""
      end
    elseif para == "" then
      para = line
    else
      para = para .. " " .. line
    end
  end
end
if para ~= "" then out[#out + 1] = para end
io.write(table.concat(out, "\r\n"), #out > 0 and "\r\n" or "")
