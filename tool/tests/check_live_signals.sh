#!/usr/bin/env bash
# dump, monitor and send with --dbc through the launcher, on one virtual bus shared by two
# processes: the decoded lines under the frames, frames and log lines at the database's length
# (a J1939 frame's trailing 0xFF bytes, which the receive record drops, given back), the monitor's
# signal rows in plain text, send encoding a message from a label, and a bad database refused by
# each command with FILE:LINE: reason and status 2.
# Usage: check_live_signals.sh LAUNCHER DBC
set -u
launcher=$1
dbc=$2

bus="velmora-live-signals-$$"
export VIRTUAL_CANLIB_BUS=$bus
work=$(mktemp -d "${TMPDIR:-/tmp}/live-signals.XXXXXX") || exit 2
background_pid=
cleanup() {
  [ -n "$background_pid" ] && kill "$background_pid" 2>/dev/null
  rm -rf "$work" "/dev/shm/$bus"
}
trap cleanup EXIT
failed=0
ok() { echo "ok: $1"; }
fail() {
  echo "FAIL: $1"
  failed=1
}
# expect_same WHAT EXPECTED ACTUAL
expect_same() {
  if [ "$2" = "$3" ]; then ok "$1"; else fail "$1; expected:
$2
actual:
$3"; fi
}
# until_acknowledged: send fails until another node is on the bus to acknowledge its frame.
# The probe frames (7FF, no data) are left out of the comparisons.
until_acknowledged() {
  local deadline=$((SECONDS + 60))
  until "$launcher" --virtual send --channel 0 7FF# 2>/dev/null; do
    kill -0 "$background_pid" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# wait_for FILE PATTERN: until FILE holds a line matching the extended regular expression.
wait_for() {
  local deadline=$((SECONDS + 60))
  until grep -Eq -- "$2" "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
stop_background() {
  kill -TERM "$background_pid"
  wait "$background_pid"
  background_pid=
}

# ---- A database that cannot be read stops every command before it touches the bus ------------------
printf 'VERSION ""\n\nBO_ 256 M: 2 X\n SG_ S : 12|8@1+ (1,0) [0|0] "" X\n' >"$work/bad.dbc"
for command in "dump --log $work/never.log" "monitor" "send M S=1"; do
  name=${command%% *}
  # shellcheck disable=SC2086 # the command's words
  "$launcher" --virtual $name --dbc "$work/bad.dbc" ${command#"$name"} >"$work/out" 2>"$work/err"
  status=$?
  expect_same "$name with a bad database: status 2" 2 "$status"
  expect_same "$name with a bad database: FILE:LINE: reason alone on stderr, nothing on stdout" \
    "velmora-can: $work/bad.dbc:4: signal S (Intel, start bit 12, 8 bits) needs 3 bytes; message M has 2" \
    "$(cat "$work/err" "$work/out")"
done
[ -e "$work/never.log" ] && fail "dump created its log although the database was bad"

# ---- send refuses a value with the library's reason -----------------------------------------------
"$launcher" --virtual send --dbc "$dbc" BMS_State ContactorState=Shut >"$work/out" 2>"$work/err"
expect_same "send --dbc with an unknown label: status 2" 2 "$?"
expect_same "send --dbc with an unknown label: the reason" \
  "velmora-can: send BMS_State: signal ContactorState: 'Shut' is neither a number nor one of its labels [Open, Precharge, Closed, Welded, Fault]" \
  "$(cat "$work/err" "$work/out")"

# ---- dump --dbc --log in one process, send in another ----------------------------------------------
"$launcher" --virtual dump --channel 1 --dbc "$dbc" --log "$work/dump.log" --time 120 \
  >"$work/dump.out" 2>"$work/dump.err" &
background_pid=$!
if until_acknowledged; then
  # A J1939 frame ending in "not available" bytes, a cell voltage frame of module 1, a state
  # with a label, a frame the database does not know; then two encoded by send --dbc: one from a
  # label and a value, one from start values alone.
  "$launcher" --virtual send --channel 0 18FF50E5#1027FFFF 301#010CE40CF00D0000 320#11036452 \
    123#0102 2>/dev/null || fail "send of raw frames failed"
  "$launcher" --virtual send --channel 0 --dbc "$dbc" BMS_State ContactorState=Closed \
    StateOfCharge=50 2>/dev/null || fail "send --dbc with a label failed"
  "$launcher" --virtual send --channel 0 --dbc "$dbc" VCU_Command 2>/dev/null ||
    fail "send --dbc with start values failed"
  wait_for "$work/dump.out" '^ +VCU_Command:' || fail "dump did not print the frames within 60 s"
else
  fail "dump did not come on the bus within 60 s"
fi
stop_background
expect_same "dump --dbc: frames at the database's length, each known one decoded below" \
  "  ch1  18FF50E5   [4]  10 27 FF FF
       BMS_PackStatus:  PackVoltage=100 V  PackCurrent=-0.1 A
  ch1  301   [8]  01 0C E4 0C F0 0D 00 00
       BMS_CellVoltages:  Module=1  Cell4Voltage=3.3 V  Cell5Voltage=3.312 V  Cell6Voltage=3.328 V
  ch1  320   [4]  11 03 64 52
       BMS_State:  StateOfCharge=78.5 %  StateOfHealth=100 %  ContactorState=2 (Closed)  Balancing=0 (Off)  AliveCounter=5
  ch1  123   [2]  01 02
  ch1  320   [4]  F4 01 64 02
       BMS_State:  StateOfCharge=50 %  StateOfHealth=100 %  ContactorState=2 (Closed)  Balancing=0 (Off)  AliveCounter=0
  ch1  100   [2]  00 20
       VCU_Command:  ContactorRequest=0 (Open)  ChargeEnable=0 (Disabled)  Counter=0  MaxChargeCurrent=32 A" \
  "$(grep -v '^  ch1  7FF ' "$work/dump.out")"
expect_same "dump --dbc --log: known messages logged at the database's length" \
  "can1 18FF50E5#1027FFFF
can1 301#010CE40CF00D0000
can1 320#11036452
can1 123#0102
can1 320#F4016402
can1 100#0020" \
  "$(sed -E 's/^\([0-9]+\.[0-9]{6}\) //' "$work/dump.log" | grep -v '#$')"
expect_same "dump --dbc --log: stderr names the bus and says how lengths are logged" \
  "velmora-can: on the virtual CANlib: bus '$bus' (from VIRTUAL_CANLIB_BUS)
velmora-can: Messages the database knows are logged at its length. Other frames: trailing 0xFF data bytes were taken as padding and left out, since the receive record carries no length (dump --all-bytes keeps all 8)." \
  "$(cat "$work/dump.err")"

# ---- monitor --dbc with its output in a file -------------------------------------------------------
"$launcher" --virtual monitor --channel 1 --dbc "$dbc" --interval 200 --time 120 \
  >"$work/monitor.out" 2>/dev/null &
background_pid=$!
if until_acknowledged; then
  if ! "$launcher" --virtual send --channel 0 320#11036452 18FF50E5#1027FFFF 2>/dev/null ||
    ! "$launcher" --virtual send --channel 0 320#11036453 2>/dev/null; then
    fail "send to monitor failed"
  fi
  wait_for "$work/monitor.out" '^ +ContactorState +3 \(Welded\)\*$' ||
    fail "monitor never showed the changed ContactorState"
  sleep 0.5 # one more table, so that the one checked below is whole
else
  fail "monitor did not come on the bus within 60 s"
fi
stop_background
# The last whole table: the lines from its title to the blank line that ends it.
table=$(awk '/^velmora-can monitor:/ { n = 0 } { t[n++] = $0 } /^$/ { last = ""; for (i = 1; i < n; i++) last = last t[i] "\n" } END { printf "%s", last }' "$work/monitor.out" |
  grep -v '^ 1  7FF ' | sed -E 's/^( 1  [0-9A-F]+ +[A-Za-z_-]+ +[0-9]+) +[0-9.-]+ +[0-9]+ /\1 PERIOD AGO /')
expect_same "monitor --dbc: rows named by message, signals below with unit and label, changes marked" \
  "ch  id        message            count  period ms    ago ms  len  data (* changed)
 1  320       BMS_State              2 PERIOD AGO  [4]  11  03  64  53*
                StateOfCharge   78.5 %
                StateOfHealth   100 %
                ContactorState  3 (Welded)*
                Balancing       0 (Off)
                AliveCounter    5
 1  18FF50E5  BMS_PackStatus         1 PERIOD AGO  [4]  10  27  FF  FF
                PackVoltage  100 V
                PackCurrent  -0.1 A" \
  "$table"
[ "$failed" -eq 0 ] || {
  echo "dump stdout:"; cat "$work/dump.out"
  echo "monitor stdout (end):"; tail -30 "$work/monitor.out"
}
exit "$failed"
