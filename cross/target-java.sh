#!/usr/bin/env bash
# The target's own JVM (Debian 12's OpenJDK 17 in the sysroot), started under qemu-user; takes
# java's arguments. Runs inside cross/run-under-qemu.sh --host, which sets VELMORA_QEMU and
# QEMU_LD_PREFIX (the sysroot).
#
# The JVM gets a temporary folder of its own on tmpfs: a 32-bit program under qemu-user cannot
# list a folder on ext4 (the file system's 64-bit directory offsets do not fit its readdir), so
# JUnit could not clean up its @TempDir there. No performance-data file in the machine's /tmp.
set -uo pipefail

: "${VELMORA_QEMU:?target-java.sh runs under cross/run-under-qemu.sh --host}"
: "${QEMU_LD_PREFIX:?target-java.sh runs under cross/run-under-qemu.sh --host}"
java=$(echo "$QEMU_LD_PREFIX"/usr/lib/jvm/java-17-openjdk-*/bin/java)
[ -x "$java" ] || { echo "target-java.sh: no JVM at $java; make the sysroot again (cross/make-sysroot.sh)" >&2; exit 2; }
tmp_parent=/dev/shm
[ -d "$tmp_parent" ] && [ -w "$tmp_parent" ] || tmp_parent=${TMPDIR:-/tmp}
java_tmp=$(mktemp -d "$tmp_parent/velmora-target-java.XXXXXX") || {
  echo "target-java.sh: cannot create a temporary folder in $tmp_parent" >&2
  exit 2
}
trap 'rm -rf "$java_tmp"' EXIT

# A JVM still running at the limit gets SIGQUIT first, so that the log shows its threads (where
# it hung), and is killed 10 s later. qemu-user itself hangs now and then (seen once in a full
# run: an i386 JUnit run that takes 25-45 s printed nothing in 360 s, not even on SIGQUIT, and
# passed on every rerun), so a run that reaches the limit gets one more try; a JVM that hangs
# twice fails.
limit=${VELMORA_QEMU_TIMEOUT:-360}
for attempt in 1 2; do
  timeout -s QUIT -k 10 "$limit" "$VELMORA_QEMU" "$java" -XX:-UsePerfData \
    "-Djava.io.tmpdir=$java_tmp" "$@"
  status=$?
  # 124: ended by SIGQUIT at the limit; 137: killed 10 s after it.
  if [ "$status" -ne 124 ] && [ "$status" -ne 137 ]; then exit "$status"; fi
  echo "target-java.sh: the emulated JVM did not end within $limit s (attempt $attempt of 2)" >&2
done
exit "$status"
