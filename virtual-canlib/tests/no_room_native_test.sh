#!/usr/bin/env bash
# A /dev/shm without room for a bus: canOpenChannel gives canERR_DRIVER and one line on stderr
# says how much the bus needs, how much is free and what to do; no signal (the bus's pages used to
# be touched unreserved, and the first touch raised SIGBUS). Runs under with_small_shm.sh, in a
# /dev/shm of its own (8 MiB), with vcan_bus_peer's "open" as the program.
# Usage: with_small_shm.sh 8m no_room_native_test.sh BUS_PEER
set -uo pipefail
peer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Fills /dev/shm (its own tmpfs here) so that FREE_KIB stay free.
fill_leaving() {
  rm -f /dev/shm/filler
  local available
  available=$(df -k --output=avail /dev/shm | tail -n 1)
  dd if=/dev/zero of=/dev/shm/filler bs=4k count=$(((available - $1) / 4)) status=none
}

# vcan_bus_peer opens channel 0 of bus NAME; its stdout, stderr and status land in $work.
open_channel() {
  VIRTUAL_CANLIB_BUS=$1 "$peer" open 0 >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
}

# The last open was refused for want of room, with FREE_KIB reported free; the bus's name is not
# left in /dev/shm to block the next try, unless KEPT says the segment is someone's bus.
expect_no_room() {
  local label=$1 bus_pattern=$2 free_kib=$3 kept=${4:-}
  local status failures_before=$failures
  status=$(cat "$work/status")
  if [ "$status" != 0 ]; then
    fail "$label: vcan_bus_peer ended with status $status (above 128: killed by a signal)"
    cat "$work/out" "$work/err"
    return
  fi
  [ "$(cat "$work/out")" = "status -12" ] ||
    fail "$label: canOpenChannel: expected status -12 (canERR_DRIVER), got: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$label: expected one line on stderr, got:
$(cat "$work/err")"
  grep -Eq "^virtual CANlib: bus \"$bus_pattern\": no room in /dev/shm: a bus needs [0-9]+ KiB, $free_kib KiB is free there; .*/dev/shm/<name>.*--shm-size.*canERR_DRIVER$" \
    "$work/err" || fail "$label: the line on stderr does not say needed, $free_kib KiB free and what to do: $(cat "$work/err")"
  grep -Eo 'needs [0-9]+ KiB' "$work/err" >>"$work/needed"
  if [ -z "$kept" ] && compgen -G "/dev/shm/vcan-noroom*" >/dev/null; then
    fail "$label: the refused bus left $(ls /dev/shm/vcan-noroom*) behind"
  fi
  [ "$failures" != "$failures_before" ] || echo "ok: $label: $(cat "$work/err")"
}

# Creating: refused whether nothing or some (not enough) is free, for a named and a private bus.
# The free figure is read after the refusal, so it also shows the failed try gave back all it
# had reserved.
while read -r label bus bus_pattern free_kib; do
  fill_leaving "$free_kib"
  open_channel "$bus"
  expect_no_room "$label" "$bus_pattern" "$free_kib"
done <<'CASES'
full,named          vcan-noroom     vcan-noroom            0
1MiB-free,named     vcan-noroom     vcan-noroom            1024
full,private        vcan-noroom-%p  vcan-noroom-[0-9]+     0
CASES

# With room again, the same name makes the bus: no refused try stands in its way. Its size is
# what every refusal said a bus needs.
rm -f /dev/shm/filler
open_channel vcan-noroom
if [ "$(cat "$work/out")" != "status 0" ] || [ "$(cat "$work/status")" != 0 ]; then
  fail "with room again: canOpenChannel: $(cat "$work/out" "$work/err")"
else
  needed_kib=$(du -k /dev/shm/vcan-noroom | cut -f1)
  echo "ok: with room again the bus is made: $(stat -c %s /dev/shm/vcan-noroom) bytes," \
    "$needed_kib KiB in /dev/shm"
  if grep -vqx "needs $needed_kib KiB" "$work/needed"; then
    fail "the refusals said: $(sort -u "$work/needed" | tr '\n' ' '); a bus takes $needed_kib KiB"
  fi
fi
rm -f /dev/shm/vcan-noroom

# Joining a bus whose pages are not all reserved (made sparse: an older build, or by hand) in a
# full /dev/shm: refused the same way, where mapping it and taking its lock raised SIGBUS.
open_channel vcan-noroom-sparse
if [ "$(cat "$work/out")" != "status 0" ]; then
  fail "making the bus to join: $(cat "$work/out" "$work/err")"
else
  bytes=$(stat -c %s /dev/shm/vcan-noroom-sparse)
  # The first 64 KiB (the header) stay; the rest becomes a hole.
  fallocate --punch-hole --offset 65536 --length $((bytes - 65536)) /dev/shm/vcan-noroom-sparse
  fill_leaving 0
  open_channel vcan-noroom-sparse
  expect_no_room "join-sparse,full" vcan-noroom-sparse 0 kept
fi

if [ "$failures" -gt 0 ]; then
  echo "no_room_native_test: $failures check(s) failed (above); the bus segment code is" \
    "virtual-canlib/src/transport/linux/bus_segment.cpp"
  exit 1
fi
echo "no_room_native_test: all checks passed"
