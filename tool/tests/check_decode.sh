#!/usr/bin/env bash
# decode through the launcher: a candump log and an ASC log decoded by a small database (labels and
# a unit with commas and quotes, a non-ASCII unit, an extended identifier, an unsigned 64-bit
# signal, a multiplexed message, a float, frames the database does not know, short frames, and the
# remote, error and CAN FD frames of a real bus, with data frames after them) must give exactly
# decode/signals.expected.csv, every record ending in CR LF, and count what it skipped on stderr.
# Then what stops it: a bad database or log line (FILE:LINE: reason, status 2), and an output
# closed by head (status 141, quietly).
# Usage: check_decode.sh LAUNCHER
set -u
launcher=$1
fixtures=$(cd "$(dirname "$0")/decode" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/decode.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $1"
  failed=1
}

# The fixtures are named relative to their folder, as the messages cite them.
cd "$fixtures" || exit 2

"$launcher" decode --dbc signals.dbc signals.log signals.asc >"$work/out.csv" 2>"$work/err"
status=$?
expected_err="velmora-can: skipped 2 frames that the database does not know (the first: 7FF at signals.log:5)
velmora-can: skipped 2 remote frames: no data to decode (the first: signals.log:8)
velmora-can: skipped 3 error frames: bus errors, not messages (the first: signals.log:9)
velmora-can: skipped 2 CAN FD frames: decode reads classic CAN frames only (the first: signals.log:10)
velmora-can: skipped 3 signals lying past the end of a frame shorter than its message (the first: Paged.Flags at signals.log:4)"
if [ "$status" -ne 0 ]; then
  fail "decode of signals.log and signals.asc: status $status, stderr: $(cat "$work/err")"
elif ! tr -d '\r' <"$work/out.csv" | cmp -s - signals.expected.csv; then
  fail "decode of signals.log and signals.asc: the CSV differs from signals.expected.csv:"
  tr -d '\r' <"$work/out.csv" | diff signals.expected.csv - | head -20
elif [ "$(grep -c $'\r$' "$work/out.csv")" -ne "$(wc -l <"$work/out.csv")" ]; then
  fail "decode: not every record ends in CR LF"
elif [ "$(cat "$work/err")" != "$expected_err" ]; then
  fail "decode: stderr was"$'\n'"$(cat "$work/err")"$'\n'"expected"$'\n'"$expected_err"
else
  echo "ok: decode of a candump and an ASC log: the expected CSV, CR LF, skipped frames (unknown, remote, error, CAN FD) and signals counted"
fi

# expect_stop NAME STDERR STDOUT_LINES -- ARGS...: status 2, that one stderr line, and the
# records decoded before the bad line still written.
expect_stop() {
  local name=$1 expected_err=$2 lines=$3
  shift 4
  "$launcher" "$@" >"$work/out.csv" 2>"$work/err"
  local status=$?
  if [ "$status" -ne 2 ] || [ "$(cat "$work/err")" != "$expected_err" ] ||
    [ "$(wc -l <"$work/out.csv")" -ne "$lines" ]; then
    fail "$name: status $status (expected 2), $(wc -l <"$work/out.csv") lines out (expected $lines), stderr: $(cat "$work/err")"
  else
    echo "ok: $name: status 2, $expected_err"
  fi
}
expect_stop "a bad database" "velmora-can: bad.dbc:6: signal Mode has 0 bits; a signal has 1 to 64" 0 -- \
  decode --dbc bad.dbc signals.log
printf '%s\n' '(1700000000.000100) can0 123#01AB3412' 'can0 123#01' >"$work/bad.log"
expect_stop "a bad log line" \
  "velmora-can: $work/bad.log:2: not a candump log line; expected (SECONDS.MICROSECONDS) INTERFACE ID#DATA" 4 -- \
  decode --dbc signals.dbc "$work/bad.log"
# A remote frame is skipped, but a malformed one is still a bad line.
printf '%s\n' '(1700000000.000100) can0 123#01AB3412' '(1700000000.000200) can0 123#R' \
  '(1700000000.000300) can0 123#Rx' >"$work/bad-remote.log"
expect_stop "a malformed remote frame" \
  "velmora-can: $work/bad-remote.log:3: bad frame '123#Rx': a remote frame is ID#R, or ID#R and its length 0 to 8, e.g. 123#R or 123#R2" 4 -- \
  decode --dbc signals.dbc "$work/bad-remote.log"

# Long enough that decode is still writing when head has gone.
awk 'BEGIN { for (i = 0; i < 300000; i++) printf "(1700000000.%06d) can0 123#01AB3412\n", i }' >"$work/long.log"
# shellcheck disable=SC2016  # the inner shell expands them
timeout 120 bash -c '"$0" decode --dbc signals.dbc "$1" 2>"$2/err" | head -2 >/dev/null; echo "${PIPESTATUS[0]}" >"$2/status"' \
  "$launcher" "$work/long.log" "$work"
status=$(cat "$work/status" 2>/dev/null)
if [ "$status" != 141 ] || [ -s "$work/err" ]; then
  fail "decode | head -2: status $status (expected 141), stderr: $(cat "$work/err")"
else
  echo "ok: decode | head -2 ends quietly with status 141"
fi
exit "$failed"
