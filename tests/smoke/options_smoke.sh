#!/usr/bin/env bash
# The program's command line: --help prints the usage and exits 0 without starting the game; an
# unknown option or an option without its value prints the usage on standard error and exits 2.
# Usage: options_smoke.sh PATH_TO_KORVANE
set -uo pipefail
exe=${1:?program}
fail() { echo "OPTIONS: $*"; exit 1; }

out=$("$exe" --help 2>/dev/null); rc=$?
[ $rc -eq 0 ] || fail "--help exited $rc"
for word in "Usage: korvane" "--headless" "--frames N" "--screenshot PATH" "--script FILE" "--documents DIR" "--clock SECONDS" "--_DEBUG"; do
  grep -qF -- "$word" <<<"$out" || fail "--help does not mention $word"
done
grep -qF "Bootstrap Complete" <<<"$out" && fail "--help started the game"

for args in "--no-such-option" "--frames" "--documents" "--clock"; do
  err=$("$exe" $args 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] || fail "$args exited $rc, not 2"
  grep -qF "Usage: korvane" <<<"$err" || fail "$args did not print the usage"
done
echo "OPTIONS: ok"
