#!/usr/bin/env bash
# The server's command line: --help prints the usage with every option and its setting and exits 0
# without listening; an unknown option or an option without its value prints the message and the
# usage on standard error and exits 2.
# Usage: server_options_smoke.sh PATH_TO_KORVANE_SERVER
set -uo pipefail
exe=${1:?program}
fail() { echo "SERVER OPTIONS: $*"; exit 1; }

out=$(timeout 20 "$exe" --help 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--help exited $rc"
for word in "Usage: korvane-server" "--port PORT" "server_port" "--database FILE" "server_database" \
            "--port-file FILE" "net_ca_file" "server_log_level"; do
  grep -qF -- "$word" <<<"$out" || fail "--help does not mention $word"
done
grep -qF "listening on" <<<"$out" && fail "--help started the server"

for args in "--no-such-option 1" "--port" "--port 70000" "--database"; do
  err=$(timeout 20 "$exe" $args 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] || fail "$args exited $rc, not 2"
  grep -qF "Usage: korvane-server" <<<"$err" || fail "$args did not print the usage"
done
echo "SERVER OPTIONS: ok"
