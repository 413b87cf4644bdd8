#!/usr/bin/env bash
# The names of the CANlib functions and of the control functions are spelled in several places
# that cannot include one header: the Windows .def files and expected export tables, the Java
# test support, the contract tests' call log, the fault table. The one list is the headers: the
# VcanCall enumeration (in call-log order), the CANLIBAPI declarations, the VCAN_CONTROL_API
# declarations. This checks every other place against them.
# Usage: check_function_lists.sh REPOSITORY_ROOT
set -euo pipefail
root=$1
control=$root/virtual-canlib/include/virtual_canlib_control.h
failed=0

# VCAN_CALL_SET_BUS_PARAMS -> canSetBusParams
callName() {
  echo "$1" | sed -E 's/^VCAN_CALL_//' | tr 'A-Z' 'a-z' |
    awk -F_ '{ n = "can"; for (i = 1; i <= NF; ++i) n = n toupper(substr($i, 1, 1)) substr($i, 2); print n }'
}

# Compares a list (one name per line) with the expected one; `ordered` keeps the order.
expect() {
  local what=$1 expected=$2 actual=$3
  if [ "$expected" != "$actual" ]; then
    echo "check_function_lists: $what does not match the headers (< expected, > found):" >&2
    diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' >&2 || true
    failed=1
  fi
}

enums=$(sed -n '/^typedef enum VcanCall/,/} VcanCall;/p' "$control" | grep -oE 'VCAN_CALL_[A-Z_]+')
calls=$(for enum in $enums; do callName "$enum"; done)
sorted_calls=$(echo "$calls" | sort)
controls=$(grep -oE 'VCAN_CONTROL_API [^(]*[^A-Za-z0-9_]vcan[A-Za-z0-9_]*\(' "$control" |
  grep -oE 'vcan[A-Za-z0-9_]*\($' | sed -E 's/\($//' | sort)
if [ "$(echo "$calls" | wc -l)" -ne 9 ] || [ -z "$controls" ]; then
  echo "check_function_lists: expected nine VcanCall values and the vcan* declarations in" \
    "$control; fix the header or this script's patterns" >&2
  exit 1
fi

expect "canlib-api/canlib.h's CANLIBAPI declarations" "$sorted_calls" \
  "$(grep -oE 'CANLIBAPI +[A-Za-z_][A-Za-z0-9_]*\(' "$root/canlib-api/canlib.h" |
    sed -E 's/CANLIBAPI +//; s/\($//' | sort)"
expect "the Java test support's FUNCTION_NAMES (in VcanCall order)" "$calls" \
  "$(sed -n '/FUNCTION_NAMES = {/,/};/p' \
    "$root/java/testsupport/src/com/tessivar/bms/can/kvaser/testing/VirtualCanlib.java" |
    grep -oE '"[A-Za-z]+"' | tr -d '"')"
# case VCAN_CALL_X: followed by the name the log prints for it.
expect "native/tests/canlib_call_log.cpp's names" "$calls" \
  "$(awk '/case VCAN_CALL_/ { match($0, /VCAN_CALL_[A-Z_]+/); enum = substr($0, RSTART, RLENGTH) }
          enum != "" && match($0, /"can[A-Za-z]+\(/) { print enum; enum = "" }' \
    "$root/native/tests/canlib_call_log.cpp" | while read -r enum; do callName "$enum"; done)"
expect "native/tests/canlib_call_log.cpp's printed names" "$calls" \
  "$(grep -oE '"can[A-Za-z]+\(' "$root/native/tests/canlib_call_log.cpp" | tr -d '"(')"
# {"canX", VCAN_CALL_Y}: every call but canInitializeLibrary, each name with its own value.
fault_pairs=$(grep -oE '\{"can[A-Za-z]+", VCAN_CALL_[A-Z_]+\}' "$root/virtual-canlib/src/control/fault_table.cpp")
expect "virtual-canlib/src/control/fault_table.cpp's names" "$(echo "$sorted_calls" | grep -v '^canInitializeLibrary$')" \
  "$(echo "$fault_pairs" | grep -oE '"can[A-Za-z]+"' | tr -d '"' | sort)"
expect "virtual-canlib/src/control/fault_table.cpp's name-to-call pairs" \
  "$(echo "$fault_pairs" | grep -oE 'VCAN_CALL_[A-Z_]+' | while read -r enum; do callName "$enum"; done)" \
  "$(echo "$fault_pairs" | grep -oE '"can[A-Za-z]+"' | tr -d '"')"

defNames() { sed -n '/^EXPORTS/,$p' "$1" | grep -oE '^ +[A-Za-z_][A-Za-z0-9_]*' | tr -d ' ' | sort; }
expect "windows/canlib32.def" "$sorted_calls" "$(defNames "$root/windows/canlib32.def")"
expect "windows/virtual-canlib32.def" "$(printf '%s\n%s\n' "$sorted_calls" "$controls" | sort)" \
  "$(defNames "$root/windows/virtual-canlib32.def")"
expect "windows/expected/canlib32.functions" "$sorted_calls" \
  "$(sort "$root/windows/expected/canlib32.functions")"
expect "windows/expected/virtual-canlib-control.functions" "$controls" \
  "$(sort "$root/windows/expected/virtual-canlib-control.functions")"

if [ "$failed" -ne 0 ]; then
  echo "check_function_lists: bring the places above in line with the headers" >&2
  exit 1
fi
echo "check_function_lists: $(echo "$calls" | wc -l) CANlib and $(echo "$controls" | wc -l)" \
  "control functions, spelled alike everywhere"
