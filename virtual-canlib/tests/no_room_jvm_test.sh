#!/usr/bin/env bash
# A full /dev/shm under a real JVM: opening a channel through Velmora on the virtual CANlib throws
# an exception, stderr has the virtual CANlib's one line saying what to do,
# and the JVM ends normally (the bus's first touch used to raise SIGBUS: status 134 and an
# hs_err report). Runs under with_small_shm.sh, in a /dev/shm of its own.
# Usage: with_small_shm.sh 1m no_room_jvm_test.sh JAVA VELMORA_JAR JNI_DIR VIRTUAL_CANLIB_DIR [ENV...]
#   JNI_DIR holds libVelmoraJava.so, VIRTUAL_CANLIB_DIR libcanlib.so.1; ENV (NAME=VALUE) goes to
#   the JVM only (a sanitized tree's preloaded runtime). No arguments: skipped, no Java here.
set -uo pipefail
if [ $# -lt 4 ]; then
  echo "skipped: this tree builds no Java (VELMORA_BUILD_JAVA=OFF), so there is no JVM to run"
  exit 77
fi
java=$1 jar=$2 jni_dir=$3 canlib_dir=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dd if=/dev/zero of=/dev/shm/filler bs=4k status=none 2>/dev/null  # until /dev/shm is full
echo "no_room_jvm_test: $(df -k --output=avail /dev/shm | tail -n 1) KiB free in /dev/shm"

# In $work, so that an hs_err report would land there too.
cd "$work" || exit 1
env LD_LIBRARY_PATH="$canlib_dir" "$@" "$java" -Xcheck:jni -XX:ErrorFile="$work/hs_err_pid%p.log" \
  -Djava.library.path="$jni_dir" -cp "$jar" "$here/NoRoomForBus.java" >"$work/out" 2>"$work/err"
status=$?
cat "$work/out" "$work/err"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[ "$status" = 0 ] || fail "the JVM ended with status $status (134: aborted on a signal)"
if compgen -G "$work/hs_err_pid*.log" >/dev/null; then
  fail "the JVM wrote a crash report:"
  head -n 20 "$work"/hs_err_pid*.log
fi
# The exception's text for a failed open is the library's own (canlib status is on stderr).
grep -Eq '^refused: .*channel 0' "$work/out" ||
  fail "expected Velmora._init to throw for channel 0"
if [ "$(grep -c '^virtual CANlib: ' "$work/err")" != 1 ] ||
  ! grep -Eq '^virtual CANlib: bus ".*": no room in /dev/shm: a bus needs [0-9]+ KiB, 0 KiB is free there; .*--shm-size' \
    "$work/err"; then
  fail "expected one line on stderr saying the bus needs room in /dev/shm"
fi

if [ "$failures" -gt 0 ]; then
  echo "no_room_jvm_test: $failures check(s) failed (above)"
  exit 1
fi
echo "no_room_jvm_test: the JVM ended normally with the refusal"
