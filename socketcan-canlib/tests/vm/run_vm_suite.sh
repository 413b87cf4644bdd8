#!/usr/bin/env bash
# Runs the SocketCAN CANlib's VM suite: Debian's own kernel under QEMU's software emulation (TCG),
# with two emulated Kvaser PCIcan cards on one emulated CAN bus plus vcan interfaces. The guest
# runs the host's programs (host /usr shared read-only over 9p) against this build tree; the host
# builds everything, the guest only runs it.
#
# Usage: run_vm_suite.sh SOURCE_DIR BUILD_DIR [CACHE_DIR]
#   CACHE_DIR (default BUILD_DIR/socketcan-vm-cache) keeps the unpacked kernel between runs.
#   VELMORA_VM_TIMEOUT   seconds before the VM is stopped (default 840)
#   VELMORA_VM_STEPS     run only these guest steps (space-separated names; see guest_suite.sh)
#   VELMORA_VM_GTEST_FILTER  run only these of the library's VM tests (a --gtest_filter)
# Exit status: 0 passed, 1 failed, 77 skipped (the reason is printed).
set -euo pipefail

source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
cache_dir=${3:-$build_dir/socketcan-vm-cache}
here=$(dirname "$(realpath "$0")")

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "run_vm_suite: $*" >&2
  exit 1
}

for tool in qemu-system-x86_64 cpio xz gzip dpkg-deb strings python3; do
  command -v "$tool" >/dev/null ||
    skip "$tool is missing; run 'bash scripts/install-deps.sh test' (scripts/packages/test-socketcan.txt)"
done
busybox=$(command -v busybox || true)
# A static busybox runs before any library is there (ldd refuses static programs).
[ -n "$busybox" ] && ! ldd "$busybox" >/dev/null 2>&1 ||
  skip "no statically linked busybox; install busybox-static (bash scripts/install-deps.sh test)"
qemu-system-x86_64 -machine help 2>/dev/null | grep -q '^pc ' ||
  skip "qemu-system-x86_64 cannot run here (it lists no 'pc' machine)"
qemu-system-x86_64 -device help 2>/dev/null | grep -q '"kvaser_pci"' ||
  skip "this qemu has no kvaser_pci device"

# --- The kernel: Debian's linux-image package, downloaded and unpacked, never installed. ---------
mkdir -p "$cache_dir"
kernel_package=$(apt-cache depends linux-image-amd64 2>/dev/null |
  awk '/Depends: linux-image-[0-9].*-amd64$/ {print $2; exit}' || true)
if [ -z "$kernel_package" ]; then
  # No package lists: a kernel unpacked by an earlier run will do.
  kernel_package=$(ls "$cache_dir" 2>/dev/null | grep '^linux-image-' | tail -1 || true)
  [ -n "$kernel_package" ] || skip "apt knows no linux-image-amd64 and nothing is cached; run apt-get update"
fi
kernel_dir=$cache_dir/$kernel_package
# Modules the guest loads, with whatever they depend on.
wanted_modules="virtio_pci 9p 9pnet_virtio can-raw vcan kvaser_pci sch_netem"
if [ ! -f "$kernel_dir/ready" ]; then
  echo "run_vm_suite: fetching $kernel_package into $kernel_dir (once)"
  rm -rf "$kernel_dir" && mkdir -p "$kernel_dir/modules"
  unpack=$(mktemp -d)
  trap 'rm -rf "$unpack"' EXIT
  (cd "$unpack" && apt-get download "$kernel_package" >/dev/null 2>&1) ||
    skip "cannot download $kernel_package (apt-get download failed: no network or no mirror?)"
  dpkg-deb -x "$unpack"/"$kernel_package"_*.deb "$unpack/root"
  vmlinuz=$(ls "$unpack"/root/boot/vmlinuz-*)
  modules_root=$(ls -d "$unpack"/root/lib/modules/*)
  # A plain ELF kernel boots straight by PVH and saves the guest its decompression: the XZ stream
  # in the bzImage holds it.
  python3 - "$vmlinuz" "$kernel_dir/vmlinux" <<'PY'
import lzma, sys
data = open(sys.argv[1], "rb").read()
start = data.find(b"\xfd7zXZ\x00")
elf = lzma.LZMADecompressor().decompress(data[start:]) if start >= 0 else b""
if elf[:4] == b"\x7fELF":
    open(sys.argv[2], "wb").write(elf)
PY
  [ -s "$kernel_dir/vmlinux" ] || cp "$vmlinuz" "$kernel_dir/vmlinux"
  # Load order: each module after the modules its depends= names.
  declare -A placed=()
  order=()
  place() {
    local name=${1//_/-} file deps dep
    [ -z "${placed[$name]:-}" ] || return 0
    file=$(find "$modules_root" \( -name "$name.ko" -o -name "${name//-/_}.ko" \) | head -1)
    [ -n "$file" ] || fail "module $1 is not in $kernel_package"
    placed[$name]=1
    deps=$(strings "$file" | sed -n 's/^depends=//p' | head -1)
    for dep in ${deps//,/ }; do place "$dep"; done
    cp "$file" "$kernel_dir/modules/"
    order+=("$(basename "$file")")
  }
  for module in $wanted_modules; do place "$module"; done
  printf '%s\n' "${order[@]}" >"$kernel_dir/modules/load-order"
  touch "$kernel_dir/ready"
fi

# --- The initramfs: busybox, the modules, the init that mounts the host's folders. -------------
work=$build_dir/socketcan-vm-run
rm -rf "$work" && mkdir -p "$work/initramfs/bin" "$work/shared"
cp "$busybox" "$work/initramfs/bin/busybox"
cp -r "$kernel_dir/modules" "$work/initramfs/modules"
cp "$here/guest_init.sh" "$work/initramfs/init"
chmod +x "$work/initramfs/init"
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet | gzip -1 >"$work/initramfs.gz")

# The guest mounts each folder at the same path as here, so the build tree's absolute paths hold.
shares=(/usr /etc "$source_dir")
case "$build_dir/" in
  "$source_dir"/*) ;;
  *) shares+=("$build_dir") ;;
esac
# The i386 sysroot, whose loader and libraries run the i386 build of the tests in the guest.
i386_sysroot=$(sed -n "s/^VM_I386_SYSROOT='\(.*\)'$/\1/p" \
  "$build_dir/socketcan-canlib/tests/vm/vm-programs.env" 2>/dev/null)
if [ -n "$i386_sysroot" ] && [ -f "$i386_sysroot/.velmora-sysroot" ]; then
  shares+=("$i386_sysroot")
fi
virtfs=()
mounts=""
index=0
for path in "${shares[@]}"; do
  virtfs+=(-virtfs "local,path=$path,mount_tag=share$index,security_model=none,readonly=on")
  mounts+="share$index:$path,"
  index=$((index + 1))
done
virtfs+=(-virtfs "local,path=$work/shared,mount_tag=work,security_model=none")

cat >"$work/shared/suite.env" <<ENV
VELMORA_SOURCE_DIR='$source_dir'
VELMORA_BUILD_DIR='$build_dir'
VELMORA_WORK_DIR='$work/shared'
VELMORA_VM_STEPS='${VELMORA_VM_STEPS:-}'
VELMORA_VM_GTEST_FILTER='${VELMORA_VM_GTEST_FILTER:-*}'
ENV

echo "run_vm_suite: booting $kernel_package under QEMU (TCG); guest log: $work/shared/guest.log"
started=$(date +%s)
# no_timer_check: under emulation on a busy host the kernel's early check of the timer interrupt
# can miss it and panic ("IO-APIC + timer doesn't work").
set +e
timeout --kill-after=10 "${VELMORA_VM_TIMEOUT:-840}" qemu-system-x86_64 \
  -machine pc -accel tcg -m 2048 -smp 2 -nographic -no-reboot -nic none \
  -kernel "$kernel_dir/vmlinux" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 no_timer_check velmora.mounts=$mounts velmora.work=$work/shared" \
  "${virtfs[@]}" \
  -object can-bus,id=canbus0 \
  -device kvaser_pci,canbus=canbus0 -device kvaser_pci,canbus=canbus0 \
  </dev/null >"$work/console.log" 2>&1
qemu_status=$?
set -e
echo "run_vm_suite: the VM ran $(($(date +%s) - started)) s"

[ -f "$work/shared/guest.log" ] && cat "$work/shared/guest.log"
if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
  tail -20 "$work/console.log" >&2
  fail "the VM did not finish within ${VELMORA_VM_TIMEOUT:-840} s (console: $work/console.log)"
fi
[ -f "$work/shared/status" ] || {
  tail -30 "$work/console.log" >&2
  fail "the guest wrote no status: it did not get to run the suite (console: $work/console.log)"
}
status=$(cat "$work/shared/status")
[ "$status" = 0 ] || fail "the guest suite failed (status $status); see the log above"
echo "run_vm_suite: passed"
