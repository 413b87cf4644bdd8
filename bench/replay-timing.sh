#!/usr/bin/env bash
# How closely velmora-can replay keeps a log's timing: builds the benchmark (Release) and replays a
# 10,000-frame log with gaps of 1 to 10 ms onto the virtual bus (about a minute), then prints the
# error of each frame's send time against its logged offset (median, p99, worst), the drift at the
# end and the replaying thread's CPU time. Exit 0 when the goals hold (median < 0.2 ms, p99 < 1 ms),
# 1 when one is missed, 2 when the run failed.
# With --realtime the JVM runs under `chrt -r 1` (real-time round robin, needs root or
# CAP_SYS_NICE): what the replay keeps when other work competes for the cores.
# Usage: bash bench/replay-timing.sh [--realtime] [build-dir] [frames]   (defaults: build-bench, 10000)
set -euo pipefail
cd "$(dirname "$0")/.."

priority=()
if [ "${1:-}" = --realtime ]; then
  priority=(chrt -r 1)
  shift
fi
build_dir=${1:-build-bench}
frames=${2:-10000}
# A virtual CAN bus of this process's own, whatever else runs on the machine.
export VIRTUAL_CANLIB_BUS="velmora-bench-%p"

mkdir -p "$build_dir"
build_log="$build_dir/replay-bench-build.log"
echo "bench/replay-timing.sh: building (Release) in $build_dir..."
if ! { cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build_dir" -j 2 --target velmora_replay_bench; } >"$build_log" 2>&1; then
  tail -30 "$build_log" >&2
  echo "bench/replay-timing.sh: the build failed (full log: $build_log); fix it and run again" >&2
  exit 2
fi
class_path=$(cat "$build_dir/bench/replay-bench.classpath")

echo "bench/replay-timing.sh: replaying $frames frames (about $((frames * 55 / 10000)) s)..."
status=0
LD_LIBRARY_PATH="$build_dir/virtual-canlib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  "${priority[@]}" java -Djava.library.path="$build_dir/native" -cp "$class_path" \
  com.tessivar.bms.can.tool.replay.ReplayTimingBench "$frames" || status=$?
[ "$status" -le 1 ] || echo "bench/replay-timing.sh: the run failed (status $status)" >&2
exit "$status"
