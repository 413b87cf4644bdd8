# The library's own tests on the real stack, then the thread tests once more under
# ThreadSanitizer.
canlib_tests() {
  "$VM_TESTS" --gtest_filter="$VELMORA_VM_GTEST_FILTER"
}
canlib_threads_tsan() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$VM_TESTS_TSAN" --gtest_brief=1 \
    --gtest_filter='Threads.*:Frames.WriteSync*'
}
run_step canlib_tests canlib_tests
run_step canlib_threads_tsan canlib_threads_tsan
