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
# it hung), and is killed 10 s later.
timeout -s QUIT -k 10 "${VELMORA_QEMU_TIMEOUT:-360}" "$VELMORA_QEMU" "$java" -XX:-UsePerfData \
  "-Djava.io.tmpdir=$java_tmp" "$@"
