#!/usr/bin/env bash
# Commands that print end as soon as their output is gone, as candump does: `dump | head -2` and
# `monitor | head -2` end by themselves once head has exited (at their next line), quietly, with
# status 141 (what a shell reports for a program that SIGPIPE ended). Each is bounded by
# `timeout`, so a command that goes on reading the bus fails the test instead of hanging it.
# Usage: check_output_closed.sh LAUNCHER
set -u
launcher=$1

# A bus of this run's own, removed at the end.
bus="velmora-output-closed-$$"
export VIRTUAL_CANLIB_BUS=$bus
work=$(mktemp -d "${TMPDIR:-/tmp}/output-closed.XXXXXX") || exit 2
sender_loop=
cleanup() {
  if [ -n "$sender_loop" ]; then
    kill "$sender_loop" 2>/dev/null
    wait "$sender_loop" 2>/dev/null
    [ -s "$work/sender.pid" ] && kill "$(cat "$work/sender.pid")" 2>/dev/null
  fi
  rm -rf "$work" "/dev/shm/$bus"
}
trap cleanup EXIT
failed=0
notice="velmora-can: on the virtual CANlib: bus '$bus' (from VIRTUAL_CANLIB_BUS)"

# expect_ends NAME STDERR COMMAND...: runs `velmora-can --virtual COMMAND... | head -2` within
# 60 s; its stderr must be STDERR exactly.
expect_ends() {
  local name=$1 expected_stderr=$2
  shift 2
  local started=$SECONDS
  timeout 60 bash -c \
    '"$@" 2>"$0/stderr" | head -2 >"$0/stdout"; echo "${PIPESTATUS[0]}" >"$0/status"' \
    "$work" "$launcher" --virtual "$@"
  local bounded=$?
  local status
  status=$(cat "$work/status" 2>/dev/null)
  if [ "$bounded" -eq 124 ]; then
    echo "FAIL: $name | head -2 still ran after 60 s: it does not see that its output is gone"
    failed=1
  elif [ "$status" != 141 ] || [ "$(wc -l <"$work/stdout")" -ne 2 ] ||
    [ "$(cat "$work/stderr")" != "$expected_stderr" ]; then
    echo "FAIL: $name | head -2: status $status (expected 141), stdout:"
    cat "$work/stdout"
    echo "  stderr:"
    cat "$work/stderr"
    echo "  expected:"
    echo "$expected_stderr"
    failed=1
  else
    echo "ok: $name | head -2 ends quietly with status 141 ($((SECONDS - started)) s)"
  fi
}

# The monitor prints its table every interval, frames or not.
expect_ends "monitor" "$notice" monitor --channel 1 --interval 100

# dump prints only frames: a sender keeps sending. A frame leaves only when another node
# acknowledges it, so the sender retries until dump is on the bus.
(
  while :; do
    "$launcher" --virtual send --channel 0 --count 0 --interval 20 123#0102 2>/dev/null &
    echo $! >"$work/sender.pid"
    wait $!
    sleep 0.2
  done
) &
sender_loop=$!
expect_ends "dump" "$notice" dump --channel 1
expect_ends "dump --log" "$notice
velmora-can: Trailing 0xFF data bytes were taken as padding and left out: the receive record carries no length, so a frame that really ended in 0xFF is logged shorter (dump --all-bytes keeps all 8)." \
  dump --channel 1 --log "$work/dump.log"

if [ "$failed" -eq 0 ]; then echo "all passed"; fi
exit "$failed"
