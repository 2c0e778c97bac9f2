-- wrk script for bench/server_load.sh: bare POSTs on kept-alive connections.
-- The usage server closes a counting connection after its answer unless the
-- request asks to keep it, so the header is sent explicitly. No response()
-- hook: wrk counts answers and non-2xx itself, and the hook would slow it.
wrk.method = "POST"
wrk.headers["Content-Length"] = "0"
wrk.headers["Connection"] = "keep-alive"
