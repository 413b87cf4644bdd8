#!/usr/bin/env bash
# The VM suite, in the guest (as root, with the host's /usr): sets up the CAN interfaces and runs
# each step, reporting every step and failing when one failed.
# Usage (by guest_init.sh): guest_suite.sh WORK_DIR
set -uo pipefail
work=$1
# shellcheck source=/dev/null
. "$work/suite.env"
build=$VELMORA_BUILD_DIR
source=$VELMORA_SOURCE_DIR
vm=$source/socketcan-canlib/tests/vm
export VELMORA_BUILD_DIR VELMORA_SOURCE_DIR VELMORA_WORK_DIR
# The programs the host built for the guest (socketcan-canlib/tests/vm/CMakeLists.txt).
# shellcheck source=/dev/null
. "$build/socketcan-canlib/tests/vm/vm-programs.env"

# The cards: can0 and can1 on one emulated bus, 500 kbit/s, up. vcan0 and vcan1 on their own.
# Every step leaves them so (starting a program costs time under emulation: once is enough).
setup_interfaces() {
  local card
  for card in can0 can1; do
    ip link set "$card" type can bitrate 500000 restart-ms 0
    ip link set "$card" up
  done
  for card in vcan0 vcan1; do
    ip link add "$card" type vcan
    ip link set "$card" up
  done
}

failed=()
passed=()
run_step() {  # name command...
  local name=$1
  shift
  if [ -n "$VELMORA_VM_STEPS" ] && [[ " $VELMORA_VM_STEPS " != *" $name "* ]]; then return; fi
  echo "=== step $name"
  local start=$SECONDS
  if "$@"; then
    passed+=("$name")
    echo "=== step $name passed ($((SECONDS - start)) s)"
  else
    failed+=("$name")
    echo "=== step $name FAILED ($((SECONDS - start)) s)"
  fi
}

setup_interfaces
echo "guest: kernel $(uname -r) up $(cut -d' ' -f1 /proc/uptime) s; interfaces:"
ip -brief link show

for step in "$vm"/steps/*.sh; do
  # shellcheck source=/dev/null
  . "$step"
done

echo "guest: ${#passed[@]} steps passed: ${passed[*]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "guest: ${#failed[@]} steps FAILED: ${failed[*]}"
  exit 1
fi
[ ${#passed[@]} -gt 0 ] || { echo "guest: no step ran"; exit 1; }
