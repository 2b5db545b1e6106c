-- wrk script for bench/server_load.sh: GET drawings of mixed part numbers in one format
-- (FORMAT in the environment: dxf, svg, png or pdf; "mixed" cycles through all four).
-- Each wrk thread starts at another place in the list; at the end it prints one line that
-- the shell script reads: requests/s, latency percentiles in ms, errors.

local parts = {
  "1500D01-01A", "0750D02-02H", "1500D1-04A-02A", "2000R01-01A", "0313D01-01A",
  "1062D03-03A", "2500D01-04A", "3000D02-06A", "0438D02-01H", "1250DH3-02A",
  "0875D01-02A-01", "1750R01-01H", "2000DG1-03A", "0563S01-01A", "1500D05-02A-04",
}
local formats = { "dxf", "svg", "png", "pdf" }
local format = os.getenv("FORMAT") or "svg"
local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("start", counter * 7)
end

function init(args)
  n = start or 0
end

function request()
  n = n + 1
  local f = format
  if f == "mixed" then f = formats[(n % #formats) + 1] end
  local pn = parts[(n % #parts) + 1]
  return wrk.format("GET", "/api/drawing." .. f .. "?pn=" .. pn)
end

function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  local e = summary.errors
  local errors = e.connect + e.read + e.write + e.status + e.timeout
  io.write(string.format("RESULT %s %.1f %.2f %.2f %.2f %.2f %d %d\n", format,
    summary.requests / seconds, latency:percentile(50) / 1000, latency:percentile(90) / 1000,
    latency:percentile(99) / 1000, latency.max / 1000, errors, summary.requests))
end
