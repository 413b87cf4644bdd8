#!/usr/bin/env bash
# The README's signals bench, run as written: its five commands (the block that starts with
# "dump --channel 1 --dbc"), with build-demo/tool/velmora-can replaced by this build's launcher,
# in a scratch folder on a virtual bus of the test's own. Checks what each command leaves.
# Usage: check_readme_signals.sh README LAUNCHER SOURCE_DIR
set -u
readme=$1
launcher=$2
source_dir=$3

bus="velmora-readme-signals-$$"
export VIRTUAL_CANLIB_BUS=$bus
work=$(mktemp -d "${TMPDIR:-/tmp}/readme-signals.XXXXXX") || exit 2
trap 'rm -rf "$work" "/dev/shm/$bus"' EXIT
failed=0
fail() {
  echo "FAIL: $1"
  failed=1
}

# The block: from its dump line to the end of that code block.
awk '/^build-demo\/tool\/velmora-can --virtual dump --channel 1 --dbc/ { on = 1 }
     on && /^```/ { exit }
     on { print }' "$readme" >"$work/block.sh"
if [ "$(grep -c velmora-can "$work/block.sh")" -ne 4 ]; then
  echo "FAIL: the README's signals block was not found (or changed shape):"
  cat "$work/block.sh"
  exit 1
fi
sed -i "s|build-demo/tool/velmora-can|$launcher|g; s|examples/bms.dbc|$source_dir/examples/bms.dbc|g" \
  "$work/block.sh"
(cd "$work" && bash -e block.sh) >"$work/out" 2>"$work/err" || {
  fail "the block failed (status $?)"
  cat "$work/err"
}

grep -q '^       BMS_PackStatus:  PackVoltage=39.6 V  PackCurrent=-12.5 A$' "$work/bms.txt" ||
  fail "dump --dbc printed no decoded BMS_PackStatus line with the value set"
[ "$(head -1 "$work/bms.csv")" = $'time,channel,id,message,signal,raw,value,unit,label\r' ] ||
  fail "bms.csv does not start with the CSV header"
# The counter counts: AliveCounter's raw values in the CSV run 0, 1, 2, ...
counts=$(awk -F, '$5 == "AliveCounter" { printf "%s ", $6 }' "$work/bms.csv" | cut -d' ' -f1-5)
[ "$counts" = "0 1 2 3 4" ] || fail "AliveCounter in bms.csv: '$counts', expected '0 1 2 3 4'"
for name in BMS_PackStatus.PackVoltage BMS_PackStatus.PackCurrent BMS_State.StateOfCharge; do
  grep -q "^ *>$name</text" "$work/bms.svg" || fail "bms.svg has no legend entry $name"
done

if [ "$failed" -ne 0 ]; then
  echo "--- dump's output"; head -20 "$work/bms.txt"
  exit 1
fi
echo "ok: the README's signals bench ran as written and left the decoded dump, the CSV and the chart"
