# The same library tests, built for i386 (cross/), as a 32-bit process on the guest's x86_64
# kernel: the 32-bit structures of CAN_RAW, its socket options and control messages, and netlink
# through the i386 libsocketcan, on a real stack. The i386 sysroot's loader and libraries run it.
canlib_tests_i386() {
  local loader=$VM_I386_SYSROOT/usr/lib/i386-linux-gnu/ld-linux.so.2
  "$loader" --library-path "$VM_CANLIB_DIR_I386:$VM_I386_SYSROOT/usr/lib/i386-linux-gnu" \
    "$VM_TESTS_I386" --gtest_filter="$VELMORA_VM_GTEST_FILTER"
}
if [ -x "$VM_TESTS_I386" ] && [ -f "$VM_I386_SYSROOT/.velmora-sysroot" ]; then
  run_step canlib_tests_i386 canlib_tests_i386
else
  echo "=== step canlib_tests_i386 skipped: no i386 build of the tests ($VM_TESTS_I386) or no" \
    "i386 sysroot ($VM_I386_SYSROOT); bash scripts/install-deps.sh test installs both"
fi
