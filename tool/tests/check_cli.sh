#!/usr/bin/env bash
# dump and send through the launcher under -Xcheck:jni, one process each: exit status, stdout and
# stderr for the paths a user meets first on the virtual bus.
# Usage: check_cli.sh LAUNCHER VERSION
set -u
launcher=$1
version=$2

out=$(mktemp "${TMPDIR:-/tmp}/cli-stdout.XXXXXX") || exit 2
err=$(mktemp "${TMPDIR:-/tmp}/cli-stderr.XXXXXX") || exit 2
trap 'rm -f "$out" "$err"' EXIT
failed=0

# expect STATUS STDOUT STDERR -- ARGS...: runs the tool and compares all three exactly.
expect() {
  local status=$1 stdout=$2 stderr=$3
  shift 4
  VELMORA_JAVA_OPTS=-Xcheck:jni "$launcher" "$@" >"$out" 2>"$err"
  local actual=$?
  if [ "$actual" -ne "$status" ] || [ "$(cat "$out")" != "$stdout" ] ||
    [ "$(cat "$err")" != "$stderr" ]; then
    echo "FAIL: velmora-can $*"
    echo "  status $actual, expected $status"
    echo "  stdout: $(cat "$out")"
    echo "  expected: $stdout"
    echo "  stderr: $(cat "$err")"
    echo "  expected: $stderr"
    failed=1
  else
    echo "ok: velmora-can $*"
  fi
}

# A bus of each process's own. On the virtual CANlib the tool says once which bus it is on.
export VIRTUAL_CANLIB_BUS='velmora-cli-%p'
bus_notice="velmora-can: on the virtual CANlib: bus 'velmora-cli-%p', a bus of this program's own"

expect 0 "velmora-can $version" "" -- --version
# A quiet bus: dump ends at its time limit, prints nothing and closes.
expect 0 "" "$bus_notice" -- --virtual dump --channel 1 --time 0.3
# The library's own messages, one line, status 1; for a channel that cannot be opened, what to check.
expect 1 "" "$bus_notice
velmora-can: Cannot open CAN channel 99: No error; the virtual CANlib has channels 0 and 1 unless VIRTUAL_CANLIB_CHANNELS says otherwise" -- \
  --virtual dump --channel 99
expect 1 "" "$bus_notice
velmora-can: canSetBusParams failed, stat=-1: Error in parameter" -- --virtual dump --bitrate 2000000
# Alone on the bus nobody acknowledges the frame, so it never leaves.
expect 1 "" "$bus_notice
velmora-can: channel 0, frame 123#0102: Cannot write sync: Timeout occurred; is another node on the bus to acknowledge it?" -- \
  --virtual send 123#0102
# A user mistake: one line, status 2, the library not even loaded.
expect 2 "" "velmora-can: bad frame '12#01': the identifier takes 3 hex digits (standard) or 8 (extended), e.g. 123 or 18FF50E5" -- \
  --virtual send 12#01
# The launcher's own mistakes and missing pieces: one line each, never a shell error or status 127.
VELMORA_JAVA=/nonexistent/java expect 1 "" "velmora-can: cannot run VELMORA_JAVA=/nonexistent/java: no such program; set it to a java of Java 17 or later, or unset it" -- \
  --virtual dump
# The CANlibs of ours this launcher offers (--virtual, and --socketcan where that one is built).
offered=$(sed -n '/^providers=(/,/^)/s/^  \([a-z]*\)$/--\1/p' "$launcher" | sed ':a;N;$!ba;s/\n/ or /g')
case "$offered" in --virtual*) ;; *) echo "FAIL: the launcher offers no --virtual ($offered)"; failed=1 ;; esac

# On the SocketCAN CANlib a channel that cannot be opened gets that CANlib's hint: the CAN
# interfaces it found (none on a machine without CAN hardware or vcan) and how to make one.
if [[ " $offered " != *" --socketcan "* ]]; then
  echo "skipped: the SocketCAN hint (this tree has no SocketCAN CANlib)"
elif grep -qx 280 /sys/class/net/*/type 2>/dev/null; then
  echo "skipped: the SocketCAN hint for no interface (this machine has a CAN interface)"
else
  unset VELMORA_SOCKETCAN_INTERFACES
  expect 1 "" "velmora-can: Cannot open CAN channel 0: No error; the SocketCAN CANlib found no CAN interface, so it has no channels ('ip -details link show type can' lists them, 'type vcan' the virtual ones); make a virtual one with 'sudo modprobe vcan && sudo ip link add dev vcan0 type vcan && sudo ip link set up vcan0'; VELMORA_SOCKETCAN_INTERFACES (e.g. can0,vcan0) names the interfaces to use, in its order" -- \
    --socketcan dump
fi

# Without --virtual the tool takes the system's CANlib; where the loader finds none, the loader
# says so and what to install, and the tool names its options for ours.
if /sbin/ldconfig -p | grep '^[[:space:]]*libcanlib\.so\.1 ' >/dev/null; then
  echo "skipped: the no-CANlib message (this machine has a libcanlib.so.1 installed)"
else
  LD_LIBRARY_PATH= VELMORA_JAVA_OPTS=-Xcheck:jni "$launcher" dump >"$out" 2>"$err"
  status=$?
  message=$(cat "$err")
  if [ "$status" -eq 1 ] && [ -z "$(cat "$out")" ] && [ "$(wc -l <"$err")" -eq 1 ] &&
    [[ "$message" == "velmora-can: VelmoraNatives: the system's CANlib (libcanlib.so.1) was not found. "* ]] &&
    [[ "$message" == *" velmora-can chose the system's CANlib; $offered chooses one of ours." ]]; then
    echo "ok: velmora-can dump without a system CANlib: the loader's message and the tool's options"
  else
    echo "FAIL: velmora-can dump without a system CANlib: status $status (expected 1), stdout:"
    cat "$out"
    echo "  stderr (expected one line: the loader's missing-CANlib message, then $offered):"
    cat "$err"
    failed=1
  fi
fi

exit "$failed"
