#!/usr/bin/env bash
# The SocketCAN CANlib chosen through the jar (-Dvelmora.canlib=socketcan) on a machine without a
# CAN interface: the loader extracts and loads it with VelmoraJava, and the README's Hello fails
# in _init with CANlib's answer, where the virtual CANlib would have opened the channel. Uses the
# java and javac on PATH (under qemu-user, java is the target's: cross/).
# Usage: socketcan_choice.sh README JAR
set -uo pipefail
readme=${1:?usage: socketcan_choice.sh README JAR} jar=${2:?usage: socketcan_choice.sh README JAR}

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-socketcan-choice.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
bash "$(dirname "$0")/extract_example.sh" "$readme" hello "$work" || exit 1
cp "$jar" "$work/velmora.jar"
cd "$work" && javac -cp velmora.jar Hello.java || exit 1
java -Xcheck:jni -cp velmora.jar:. -Dvelmora.canlib=socketcan Hello >output 2>&1
status=$?
cat output
if [ "$status" -eq 0 ] || ! grep -q '^Exception in thread "main" java.lang.Exception: Cannot open CAN channel 1' output; then
  echo "FAIL: with velmora.canlib=socketcan and no CAN interface, _init(1, ...) should throw" \
    "CANlib's failure to open the channel (status $status)"
  exit 1
fi
if grep -q -e UnsatisfiedLinkError -e 'WARNING in native method' -e 'FATAL ERROR' output; then
  echo "FAIL: loading or -Xcheck:jni failed, see above"
  exit 1
fi
echo "ok: the SocketCAN CANlib was loaded from the jar and answered"
