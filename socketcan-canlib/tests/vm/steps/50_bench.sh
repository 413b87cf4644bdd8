# The cost of the library beside the raw socket calls on vcan0 (bench/socketcan), and the system
# calls of an empty canRead, counted by strace. Figures, not a test: bench/run.sh holds them to
# their goals. The step fails only when the benchmark cannot run.
syscalls_of_empty_reads() {  # count -> total system calls of the whole program
  strace -f -c -o "$work/strace-$1.txt" "$VM_BENCH" --empty-reads "$1" >/dev/null || return 1
  awk '$NF == "total" {print $(NF - 2)}' "$work/strace-$1.txt"
}
socketcan_bench() {
  "$VM_BENCH" >"$work/socketcan-bench.txt" || return 1
  # The program's own start-up cancels out between two run lengths.
  local small large
  # Every traced call stops the program twice, which is slow under emulation: a few hundred do.
  small=$(syscalls_of_empty_reads 100) && large=$(syscalls_of_empty_reads 600) || return 1
  echo "system calls per empty canRead (strace -c): $(((large - small) / 500))" \
    "($((large - small)) for 500 more calls)" >>"$work/socketcan-bench.txt"
  cat "$work/socketcan-bench.txt"
}
run_step socketcan_bench socketcan_bench
