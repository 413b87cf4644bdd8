#!/usr/bin/env bash
# The target's own JVM (Debian 12's OpenJDK 17 in the sysroot), started under qemu-user; takes
# java's arguments. Runs inside cross/run-under-qemu.sh --host, which sets VELMORA_QEMU and
# QEMU_LD_PREFIX (the sysroot). No performance-data file in the machine's /tmp.
set -euo pipefail

: "${VELMORA_QEMU:?target-java.sh runs under cross/run-under-qemu.sh --host}"
: "${QEMU_LD_PREFIX:?target-java.sh runs under cross/run-under-qemu.sh --host}"
java=$(echo "$QEMU_LD_PREFIX"/usr/lib/jvm/java-17-openjdk-*/bin/java)
[ -x "$java" ] || { echo "target-java.sh: no JVM at $java; make the sysroot again (cross/make-sysroot.sh)" >&2; exit 2; }
exec timeout -k 10 "${VELMORA_QEMU_TIMEOUT:-600}" "$VELMORA_QEMU" "$java" -XX:-UsePerfData "$@"
