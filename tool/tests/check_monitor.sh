#!/usr/bin/env bash
# velmora-can monitor in a real terminal (tmux) and with its output in a file, frames sent by
# another process onto a virtual bus of this test's own: rows, counts, periods, changed bytes,
# the keys c (clear counts) and q (quit).
# Usage: check_monitor.sh LAUNCHER
set -u
launcher=$1

command -v tmux >/dev/null || {
  echo "SKIPPED: tmux is not installed (bash scripts/install-deps.sh test)"
  exit 77
}

bus="velmora-monitor-test-$$"
export VIRTUAL_CANLIB_BUS=$bus
socket="velmora-monitor-$$"
plain_out=$(mktemp "${TMPDIR:-/tmp}/monitor-plain.XXXXXX") || exit 2
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f "$plain_out" "/dev/shm/$bus"
}
trap cleanup EXIT
failed=0
check() { # check DESCRIPTION COMMAND...: runs the command, reports ok or FAIL
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failed=1; fi
}
screen() { tmux -L "$socket" capture-pane -p -t monitor; }
# wait_for PATTERN: until the screen shows the extended regular expression (20 s at most).
wait_for() {
  local deadline=$((SECONDS + 20))
  until screen | grep -Eq -- "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# send FRAMES...: from another process, once the monitor acknowledges.
send() { "$launcher" --virtual send --channel 0 "$@" 2>/dev/null; }

# ---- On a terminal -------------------------------------------------------------------------------
tmux -L "$socket" new-session -d -s monitor -x 120 -y 30 \
  "VIRTUAL_CANLIB_BUS=$bus '$launcher' --virtual monitor --channel 1 --interval 100 --time 120"
check "the monitor draws its table on the terminal" wait_for '^ch +id +count +period ms'
deadline=$((SECONDS + 30))
until send 7FF#; do # the monitor is on the bus once a frame is acknowledged
  [ "$SECONDS" -lt "$deadline" ] || break
  sleep 0.2
done
send --count 10 --interval 100 123#0102 18FF50E5#11223344
send 123#0103
check "rows for both identifiers with their counts" \
  wait_for '^ 1  123 +11 .*\[2\]  01  03\*$'
check "the extended identifier: 10 frames" wait_for '^ 1  18FF50E5 +10 '
row=$(screen | grep '^ 1  18FF50E5')
period=$(awk '{print $4}' <<<"$row")
# The sender sleeps at least 100 ms a round, so the mean cannot be shorter (dividing by the count
# instead of the gaps would show 90); on a loaded machine its sleeps stretch, hence the wide top.
check "a period of about 100 ms (shown: $period)" awk -v p="$period" 'BEGIN { exit !(p >= 97 && p <= 250) }'
check "sorted by identifier" bash -c "[ \"\$(tmux -L '$socket' capture-pane -p -t monitor | grep -E '^ 1 ' | awk '{print \$2}' | tr '\n' ' ')\" = '123 7FF 18FF50E5 ' ]"
check "redrawn in place: the title stays on the first line" \
  bash -c "tmux -L '$socket' capture-pane -p -t monitor | head -1 | grep -q '^velmora-can monitor: channel 1 at 500K'"
tmux -L "$socket" send-keys -t monitor c
check "c clears the counts" wait_for '^ 1  18FF50E5 +0 '
tmux -L "$socket" send-keys -t monitor q
deadline=$((SECONDS + 20))
while tmux -L "$socket" has-session -t monitor 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.1
done
check "q ends the monitor" bash -c "! tmux -L '$socket' has-session -t monitor 2>/dev/null"
[ "$failed" -eq 0 ] || screen

# ---- Not a terminal --------------------------------------------------------------------------------
"$launcher" --virtual monitor --channel 1 --interval 300 --time 120 >"$plain_out" 2>/dev/null &
monitor_pid=$!
deadline=$((SECONDS + 30))
until send 7FF#; do
  [ "$SECONDS" -lt "$deadline" ] || break
  sleep 0.2
done
send --count 5 --interval 50 321#AABB
until grep -Eq '^ 1  321 +5 ' "$plain_out" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
kill -TERM "$monitor_pid"
wait "$monitor_pid"
check "plain text: the table printed at each interval" \
  bash -c "[ \$(grep -c '^velmora-can monitor: channel 1 at 500K' '$plain_out') -ge 2 ]"
check "plain text: no escape sequences" bash -c "! grep -q $'\033' '$plain_out'"
check "plain text: a table counts the 5 frames" \
  grep -Eq '^ 1  321 +5 +[0-9.]+ +[0-9]+  \[2\]  AA  BB$' "$plain_out"
[ "$failed" -eq 0 ] || cat "$plain_out"
exit "$failed"
