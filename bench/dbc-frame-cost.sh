#!/usr/bin/env bash
# What velmora-dbc costs per frame: builds the harness (bench/dbc/DbcDecodeBench.java) and runs it
# in FORKS fresh JVMs (default 5) on bench/dbc/inverter.dbc, a message of ten signals (Intel and
# Motorola, signed, factors, an offset). Each JVM decodes 1024 seeded random receive records in
# batches, 30 warm-up rounds then 31 timed ones, with the heap bytes of the timed rounds. Prints
# the first JVM's table, each JVM's figures and the median over the JVMs. Goals: decodeRecordInto
# at most 250 ns per frame (median over the JVMs), 0 heap bytes on the allocation-free paths in
# every JVM. Exit 0 when they hold, 1 when one is missed, 2 when the run failed.
# Usage: bash bench/dbc-frame-cost.sh [build-dir] [forks]   (defaults: build-bench, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/build-tree.sh
source bench/build-tree.sh

build_dir=${1:-build-bench}
forks=${2:-5}
goal_ns=250
if ! [[ $forks =~ ^[1-9][0-9]*$ ]]; then
  echo "bench/dbc-frame-cost.sh: forks must be a whole number from 1 (got '$forks')" >&2
  exit 2
fi

# The Java-only harness, in a Release tree without the cross builds, which it does not need.
build_bench_tree bench/dbc-frame-cost.sh "$build_dir" dbc-frame-cost \
  "-DCMAKE_BUILD_TYPE=Release -DVELMORA_CROSS_BUILDS=OFF" velmora_dbc_bench
class_path=$(cat "$build_dir/bench/dbc/dbc-bench.classpath")

results=$(mktemp "${TMPDIR:-/tmp}/dbc-frame-cost.XXXXXX")
loads=$(mktemp "${TMPDIR:-/tmp}/dbc-frame-cost-load.XXXXXX")
trap 'rm -f "$results" "$loads"' EXIT
echo "bench/dbc-frame-cost.sh: $forks JVMs, about 10 s each..."
for fork in $(seq 1 "$forks"); do
  output=$(java -Xms256m -Xmx256m -cp "$class_path" \
    com.tessivar.bms.can.kvaser.bench.DbcDecodeBench bench/dbc/inverter.dbc) || [ $? -eq 1 ] || {
    echo "$output" >&2
    echo "bench/dbc-frame-cost.sh: JVM $fork failed; see its output above" >&2
    exit 2
  }
  if [ "$fork" -eq 1 ]; then
    echo "$output" | grep -v '^RESULT\|^Goal\|^(sink'
  fi
  echo "$output" | sed -n "s/^RESULT /$fork /p" >>"$results"
  # The machine is shared: each JVM's figures beside the load it ran under.
  echo "$output" | sed -n "s/^Machine: .*; load average before \(.*\), after \(.*\)$/$fork \1 | \2/p" >>"$loads"
done

echo "Per JVM (ns per frame, heap bytes in the timed rounds / frames):"
while read -r fork load; do
  echo "  JVM $fork, load average before | after: $load"
  awk -v f="$fork" '$1 == f { printf "    %-34s %s %s %s\n", $2, $3, $4, $5 }' "$results"
done <"$loads"
echo "Median over the $forks JVMs, ns per frame:"
median() {
  sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
status=0
while read -r case_name; do
  median=$(awk -v c="$case_name" '$2 == c { sub("ns=", "", $3); print $3 }' "$results" | median)
  heap=$(awk -v c="$case_name" '$2 == c { sub("heap_bytes=", "", $4); s += $4 }
    END { printf "%.0f", s }' "$results")
  printf '  %-34s %8s ns  (heap bytes, all JVMs: %s)\n' "$case_name" "$median" "$heap"
  case $case_name in
    decodeRecordInto)
      if awk -v m="$median" -v g="$goal_ns" 'BEGIN { exit !(m <= g) }'; then
        echo "  PASS: decodeRecordInto $median ns <= $goal_ns ns"
      else
        echo "  MISS: decodeRecordInto $median ns > $goal_ns ns"
        status=1
      fi
      ;;&
    decodeRecordInto | findMessage+decodeRecordInto)
      if [ "$heap" -eq 0 ]; then
        echo "  PASS: $case_name allocates nothing"
      else
        echo "  MISS: $case_name allocated $heap bytes"
        status=1
      fi
      ;;
  esac
done < <(awk '!seen[$2]++ { print $2 }' "$results")
exit "$status"
