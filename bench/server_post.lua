-- wrk script for bench/server_load.sh: bare POSTs, tallying 200 answers per
-- thread so the script can compare them with what the server stored.
wrk.method = "POST"
wrk.headers["Content-Length"] = "0"

local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  ok = 0
  other = 0
end

function response(status, headers, body)
  if status == 200 then ok = ok + 1 else other = other + 1 end
end

function done(summary, latency, requests)
  local total_ok, total_other = 0, 0
  for _, thread in ipairs(threads) do
    total_ok = total_ok + thread:get("ok")
    total_other = total_other + thread:get("other")
  end
  io.write(string.format("answered_200 %d\nanswered_other %d\n", total_ok, total_other))
end
