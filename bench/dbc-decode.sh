#!/usr/bin/env bash
# velmora-can decode beside the same work done with canmatrix: writes a seeded candump log of
# FRAMES frames of examples/bms.dbc's messages (default 1,000,000; bench/dbc/write_bms_log.py),
# then, RUNS times in turn (default 3), decodes it to CSV with `velmora-can decode` (through the
# launcher, as a user runs it) and with bench/dbc/canmatrix_decode.py on Debian's python3-canmatrix
# (the same lookup, CSV columns, quoting and value text). Each pair of CSVs must be identical byte
# for byte, or the figures compare nothing. Prints each run's wall time, CPU time and peak resident
# memory (GNU time), the load average before it, a sample of rows, and the ratio of the medians.
# Goal: velmora-can at least 20 times faster. Exit 0 when it holds, 1 when it does not, 2 when the
# run failed or the two CSVs differ.
# Usage: bash bench/dbc-decode.sh [build-dir] [frames]   (defaults: build-bench, 1000000)
#        RUNS=1 bash bench/dbc-decode.sh ...; VELMORA_JAVA_OPTS=-Xmx64m reaches the tool's JVM.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/build-tree.sh
source bench/build-tree.sh

build_dir=${1:-build-bench}
frames=${2:-1000000}
runs=${RUNS:-3}
goal_ratio=20
dbc=examples/bms.dbc
python=/usr/bin/python3
for count in "$frames" "$runs"; do
  if ! [[ $count =~ ^[1-9][0-9]*$ ]]; then
    echo "bench/dbc-decode.sh: frames and RUNS must be whole numbers from 1 (got '$count')" >&2
    exit 2
  fi
done

if [ ! -x /usr/bin/time ]; then
  echo "bench/dbc-decode.sh: /usr/bin/time is missing (Debian: apt-get install time)" >&2
  exit 2
fi
if ! "$python" -c 'import canmatrix.formats' 2>/dev/null; then
  echo "bench/dbc-decode.sh: $python cannot import canmatrix; install python3-canmatrix" \
    "(bash scripts/install-deps.sh test)" >&2
  exit 2
fi

# The tool alone, in a Release tree without the cross builds, which it does not need.
build_bench_tree bench/dbc-decode.sh "$build_dir" dbc-decode \
  "-DCMAKE_BUILD_TYPE=Release -DVELMORA_CROSS_BUILDS=OFF" velmora_can_tool
launcher=$build_dir/tool/velmora-can

work=$(mktemp -d "${TMPDIR:-/tmp}/dbc-decode.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/bms.log
echo "bench/dbc-decode.sh: writing $frames frames to $log..."
"$python" bench/dbc/write_bms_log.py "$frames" "$log"
echo "bench/dbc-decode.sh: log of $(du -h "$log" | cut -f1)"

# field NAME FILE: one line of GNU time's report.
field() { sed -n "s/^[[:space:]]*$1: //p" "$2"; }
# seconds M:SS.ss or H:MM:SS: GNU time's wall clock in seconds.
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$1"; }
median() {
  sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# run NAME: runs one decoder into $work/NAME.csv; appends "wall cpu rss_mb" to $work/NAME.runs.
run() {
  local name=$1 status=0
  shift
  local load
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  /usr/bin/time -v -o "$work/$name.time" "$@" >"$work/$name.csv" 2>"$work/$name.err" || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/$name.err" >&2
    echo "bench/dbc-decode.sh: $name failed (status $status); see its errors above" >&2
    exit 2
  fi
  local wall cpu rss
  wall=$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/$name.time")")
  cpu=$(awk -v u="$(field 'User time (seconds)' "$work/$name.time")" \
    -v s="$(field 'System time (seconds)' "$work/$name.time")" 'BEGIN { print u + s }')
  rss=$(($(field 'Maximum resident set size (kbytes)' "$work/$name.time") / 1024))
  echo "$wall $cpu $rss" >>"$work/$name.runs"
  printf '  %-13s wall %7.2f s  CPU %7.2f s  peak RSS %4d MB  (load average before: %s)\n' \
    "$name" "$wall" "$cpu" "$rss" "$load"
}

echo "bench/dbc-decode.sh: $runs runs of each, in turn..."
for round in $(seq 1 "$runs"); do
  echo "run $round:"
  run velmora-can "$launcher" decode --dbc "$dbc" "$log"
  run canmatrix "$python" bench/dbc/canmatrix_decode.py "$dbc" "$log"
  # Identical work: the same rows, byte for byte.
  if ! cmp -s "$work/velmora-can.csv" "$work/canmatrix.csv"; then
    echo "bench/dbc-decode.sh: the two CSVs differ (velmora-can $(wc -l <"$work/velmora-can.csv")" \
      "lines, canmatrix $(wc -l <"$work/canmatrix.csv")); the first differences:" >&2
    diff "$work/velmora-can.csv" "$work/canmatrix.csv" | head -20 >&2
    exit 2
  fi
done

rows=$(($(wc -l <"$work/velmora-can.csv") - 1))
echo
echo "Both CSVs identical byte for byte: $rows signal rows of $frames frames."
echo "Skipped, velmora-can:  $(tr '\n' ' ' <"$work/velmora-can.err")"
# canmatrix names the formats it lacks (arxml, xls, ...) on import: not this run's business.
echo "Skipped, canmatrix:    $(grep -v ' is not supported$' "$work/canmatrix.err" | tr '\n' ' ')"
echo "A sample of the rows (line number: row):"
awk -v n="$rows" 'NR == 1 || NR == 2 || NR == 20 || NR == 25 || NR == int(n / 3) || NR == n + 1 {
  printf "  %9d: %s\n", NR, $0 }' "$work/velmora-can.csv" | tr -d '\r'

ours=$(awk '{ print $1 }' "$work/velmora-can.runs" | median)
theirs=$(awk '{ print $1 }' "$work/canmatrix.runs" | median)
ours_rss=$(awk '{ print $3 }' "$work/velmora-can.runs" | median)
theirs_rss=$(awk '{ print $3 }' "$work/canmatrix.runs" | median)
ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')
echo
printf 'Median wall time: velmora-can %s s (peak RSS %s MB), canmatrix %s s (peak RSS %s MB):' \
  "$ours" "$ours_rss" "$theirs" "$theirs_rss"
echo " canmatrix took $ratio times as long."
if awk -v r="$ratio" -v g="$goal_ratio" 'BEGIN { exit !(r >= g) }'; then
  echo "PASS: at least $goal_ratio times faster"
  exit 0
fi
echo "MISS: less than $goal_ratio times faster"
exit 1
