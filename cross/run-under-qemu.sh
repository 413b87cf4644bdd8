#!/usr/bin/env bash
# Runs a program built for another architecture under qemu-user, with a Debian sysroot of that
# architecture (cross/make-sysroot.sh) for its libraries. Exits 77 (reported as skipped) with the
# reason when qemu or the sysroot is missing, so a machine that cannot emulate never "passes".
#
# Usage: run-under-qemu.sh QEMU SYSROOT PROGRAM [ARG...]        a foreign program
#        run-under-qemu.sh QEMU SYSROOT --host COMMAND [ARG...]  a host command (a JUnit runner)
#          that starts the target's JVM through cross/target-java.sh
# QEMU is qemu-aarch64, qemu-arm or qemu-i386. VELMORA_QEMU_TIMEOUT (seconds, default 360)
# bounds the run.
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "run-under-qemu.sh: usage: run-under-qemu.sh QEMU SYSROOT PROGRAM [ARG...]" >&2
  exit 2
fi
qemu=$1 sysroot=$2
shift 2
hint="bash scripts/install-deps.sh test (as root) installs it"

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

qemu_path=$(command -v "$qemu") || skip "$qemu (qemu-user) is not installed; $hint"
major=$("$qemu_path" --version | sed -n 's/^qemu-[a-z0-9_]* version \([0-9]*\)\..*/\1/p')
# Debian 12's own qemu 7.2 aborts the i386 JVM; the project installs 10 from bookworm-backports.
[ -n "$major" ] && [ "$major" -ge 10 ] ||
  skip "$qemu_path is older than qemu 10 (the i386 JVM needs it); $hint"
[ -f "$sysroot/.velmora-sysroot" ] ||
  skip "no sysroot in $sysroot (Debian 12's JDK for the target); $hint, or run bash cross/make-sysroot.sh"

# QEMU_LD_PREFIX reaches the programs a test starts, VCAN_BUS_PEER_EMULATOR its bus peers.
export VELMORA_QEMU=$qemu_path QEMU_LD_PREFIX=$sysroot VCAN_BUS_PEER_EMULATOR=$qemu_path
if [ "$1" = --host ]; then
  shift
  exec "$@"
fi
exec timeout -k 10 "${VELMORA_QEMU_TIMEOUT:-360}" "$qemu_path" "$@"
