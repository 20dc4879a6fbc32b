-- The benchmark kernels in LuaJIT, same arithmetic in double as the effects in
-- effects/ and as reference.cpp, with the same whole-file I/O.
--   luajit kernels.lua KERNEL IN.wav OUT.wav   KERNEL: empty biquad chorus clip
local ffi = require("ffi")
local floor, sin, cos, exp, log, abs, max = math.floor, math.sin, math.cos, math.exp, math.log, math.abs, math.max

local function u32(bytes, at)
  local b1, b2, b3, b4 = bytes:byte(at + 1, at + 4)
  return b1 + b2 * 256 + b3 * 65536 + b4 * 16777216
end

-- Walk the RIFF chunks to "fmt " (sample rate) and "data" (the samples);
-- the samples are copied into a buffer that is written back behind the header.
local function readWav(path)
  local f = assert(io.open(path, "rb"))
  local bytes = f:read("*a")
  f:close()
  local at, srate = 12, nil
  while at + 8 <= #bytes do
    local id, len = bytes:sub(at + 1, at + 4), u32(bytes, at + 4)
    if id == "fmt " then srate = u32(bytes, at + 12) end
    if id == "data" then
      local size = math.min(len, #bytes - at - 8)
      local frames = floor(size / 8)
      local buf = ffi.new("float[?]", frames * 2)
      ffi.copy(buf, bytes:sub(at + 9, at + 8 + frames * 8), frames * 8)
      return { head = bytes:sub(1, at + 8), tail = bytes:sub(at + 9 + frames * 8),
               s = buf, frames = frames, srate = srate }
    end
    at = at + 8 + len + len % 2
  end
  error("cannot read " .. path .. " as float stereo WAV")
end

local function writeWav(path, w)
  local f = assert(io.open(path, "wb"))
  f:write(w.head, ffi.string(w.s, w.frames * 8), w.tail)
  assert(f:close())
end

local kernels = {}

function kernels.empty(s, frames)
  for n = 0, 2 * frames - 1 do s[n] = s[n] end
end

function kernels.biquad(s, frames, srate)
  local w0 = 2 * math.pi * 1000 / srate
  local cw, alpha = cos(w0), sin(w0) / (2 * 0.7071)
  local a0 = 1 + alpha
  local b0, b1 = (1 - cw) / 2 / a0, (1 - cw) / a0
  local b2, a1, a2 = b0, -2 * cw / a0, (1 - alpha) / a0
  local z1 = ffi.new("double[8]")
  local z2 = ffi.new("double[8]")
  for n = 0, frames - 1 do
    for ch = 0, 1 do
      local x, y = s[2 * n + ch], 0
      for k = ch * 4, ch * 4 + 3 do
        y = b0 * x + z1[k]
        z1[k] = b1 * x - a1 * y + z2[k]
        z2[k] = b2 * x - a2 * y
        x = y
      end
      s[2 * n + ch] = y
    end
  end
end

local function readDelayed(buf, len, rp)
  if rp < 0 then rp = rp + len end
  local i = floor(rp)
  local f = rp - i
  local i2 = i + 1
  if i2 >= len then i2 = 0 end
  return buf[i] * (1 - f) + buf[i2] * f
end

function kernels.chorus(s, frames, srate)
  local len = 4800
  local bufl, bufr = ffi.new("double[?]", len), ffi.new("double[?]", len)
  local dph, wp, ph = 2 * math.pi * 0.5 / srate, 0, 0
  for n = 0, frames - 1 do
    local l, r = s[2 * n], s[2 * n + 1]
    bufl[wp] = l
    bufr[wp] = r
    s[2 * n] = 0.5 * l + 0.5 * readDelayed(bufl, len, wp - (480 + 240 * sin(ph)))
    s[2 * n + 1] = 0.5 * r + 0.5 * readDelayed(bufr, len, wp - (480 + 240 * cos(ph)))
    wp = wp + 1
    if wp >= len then wp = 0 end
    ph = ph + dph
    if ph >= 2 * math.pi then ph = ph - 2 * math.pi end
  end
end

function kernels.clip(s, frames)
  local rel, lthr, ratio, drive = 0.999, -2, 0.5, 2
  local envl, envr = 0, 0
  for n = 0, frames - 1 do
    local l, r = s[2 * n], s[2 * n + 1]
    envl = max(abs(l), envl * rel)
    local x = l * exp(-max(0, log(envl + 0.000000001) - lthr) * ratio) * drive
    s[2 * n] = x / (1 + abs(x))
    envr = max(abs(r), envr * rel)
    x = r * exp(-max(0, log(envr + 0.000000001) - lthr) * ratio) * drive
    s[2 * n + 1] = x / (1 + abs(x))
  end
end

local name, inPath, outPath = arg[1], arg[2], arg[3]
local kernel = kernels[name or ""]
if not kernel or not outPath then
  io.stderr:write("usage: luajit kernels.lua empty|biquad|chorus|clip IN OUT\n")
  os.exit(2)
end
local w = readWav(inPath)
kernel(w.s, w.frames, w.srate)
writeWav(outPath, w)
