#!/usr/bin/env bash
# Whether velmora-can replay keeps its memory flat however long the log: writes a candump log of
# FRAMES frames (default 10,000,000, about 400 MB, 1 ms apart), then runs
# `velmora-can --virtual replay --no-timing` on it through the launcher with the JVM's heap capped
# (VELMORA_JAVA_OPTS=-Xmx64m unless HEAP says otherwise), while frame_receiver sits on channel 1 so
# that every frame is acknowledged. Prints the replay's own line, its status, wall time and peak
# resident memory (GNU time's "Maximum resident set size"). Exit 0 when the replay sent every frame,
# 1 when it did not (out of memory, any failure), 2 when the run itself failed.
# Usage: bash bench/replay-memory.sh [build-dir] [frames]   (defaults: build-bench, 10000000)
#        HEAP=-Xmx32m bash bench/replay-memory.sh ...
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/build-tree.sh
source bench/build-tree.sh

build_dir=${1:-build-bench}
frames=${2:-10000000}
heap=${HEAP:--Xmx64m}
# A virtual CAN bus of this process's own, whatever else runs on the machine.
export VIRTUAL_CANLIB_BUS="velmora-replay-memory-$$"

if [ ! -x /usr/bin/time ]; then
  echo "bench/replay-memory.sh: /usr/bin/time is missing (Debian: apt-get install time)" >&2
  exit 2
fi

build_bench_tree bench/replay-memory.sh "$build_dir" replay-memory "-DCMAKE_BUILD_TYPE=Release" \
  velmora_can_tool velmora_frame_receiver
launcher=$build_dir/tool/velmora-can
receiver=$build_dir/tool/tests/velmora_frame_receiver

work=$(mktemp -d "${TMPDIR:-/tmp}/replay-memory.XXXXXX")
receiver_pid=
cleanup() {
  [ -n "$receiver_pid" ] && kill "$receiver_pid" 2>/dev/null
  rm -rf "$work" "/dev/shm/$VIRTUAL_CANLIB_BUS"
}
trap cleanup EXIT

log=$work/long.log
echo "bench/replay-memory.sh: writing $frames frames to $log..."
# Standard and extended identifiers, 0 to 8 bytes, 1 ms apart: what a bus logger leaves after hours.
awk -v n="$frames" 'BEGIN {
  for (i = 0; i < n; i++) {
    t = 1700000000000000 + i * 1000
    len = i % 9
    data = substr("0102030405060708", 1, 2 * len)
    # awk reads no hex constants: 419364864 is 0x18FF0000, 2048 is 0x800.
    id = i % 2 ? sprintf("%08X", 419364864 + i % 65535) : sprintf("%03X", i % 2048)
    printf "(%d.%06d) can0 %s#%s\n", int(t / 1000000), t % 1000000, id, data
  }
}' >"$log"
echo "bench/replay-memory.sh: log of $(du -h "$log" | cut -f1)"

# The receiver acknowledges every frame (the virtual bus drops what its full queue cannot take,
# which costs the sender nothing); it ends by itself 2 s after the last one.
"$receiver" 1 2000 >/dev/null 2>"$work/receiver.err" &
receiver_pid=$!
until grep -q "on bus" "$work/receiver.err"; do
  kill -0 "$receiver_pid" 2>/dev/null || { cat "$work/receiver.err" >&2; exit 2; }
  sleep 0.1
done

echo "bench/replay-memory.sh: velmora-can --virtual replay --no-timing, VELMORA_JAVA_OPTS=$heap..."
status=0
VELMORA_JAVA_OPTS=$heap /usr/bin/time -v -o "$work/time.txt" \
  "$launcher" --virtual replay --no-timing "$log" >"$work/out.txt" 2>"$work/err.txt" || status=$?
wait "$receiver_pid" 2>/dev/null || true
receiver_pid=

grep -v "on the virtual CANlib" "$work/err.txt" >&2 || true
cat "$work/out.txt"
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
printf 'frames %s, heap %s: status %d, wall %s, peak RSS %d MB\n' "$frames" "$heap" "$status" \
  "$wall" $((rss_kb / 1024))
if [ "$status" -eq 0 ] && grep -q "^velmora-can: sent $frames frames " "$work/out.txt"; then
  echo "PASS: every frame sent"
  exit 0
fi
echo "MISS: the replay did not send every frame (status $status)"
exit 1
