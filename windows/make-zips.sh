#!/bin/sh
# Makes the Windows release zips: CPack (ZIP generator) in each Windows cross tree, the zips
# copied into OUTPUT_DIR. Run by the host build's windows_zips target.
# Usage: make-zips.sh CPACK OUTPUT_DIR SOURCE_DIR CROSS_TREE...
# Reproducible: entry times, and the PE time stamp that strip writes, are SOURCE_DATE_EPOCH
# (default: the last commit's time); zip times in UTC.
set -eu

[ $# -ge 4 ] || { echo "usage: make-zips.sh CPACK OUTPUT_DIR SOURCE_DIR CROSS_TREE..." >&2; exit 2; }
cpack=$1
output=$2
source=$3
shift 3

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null); then
    echo "make-zips.sh: SOURCE_DATE_EPOCH is not set and $source is no git checkout;" \
      "set SOURCE_DATE_EPOCH to the release's time in seconds since 1970" >&2
    exit 1
  fi
fi
# Zip entries hold local times: UTC makes them the same on every machine.
export SOURCE_DATE_EPOCH TZ=UTC

mkdir -p "$output"
for tree in "$@"; do
  if [ ! -f "$tree/CPackConfig.cmake" ]; then
    echo "make-zips.sh: $tree has no CPackConfig.cmake; build the Windows cross trees first" \
      "(cmake --build <build dir>)" >&2
    exit 1
  fi
  rm -f "$tree"/zip/*.zip
  if ! "$cpack" --config "$tree/CPackConfig.cmake" >"$tree/cpack.log" 2>&1; then
    cat "$tree/cpack.log" >&2
    echo "make-zips.sh: CPack failed in $tree (its output is above)" >&2
    exit 1
  fi
  for zip in "$tree"/zip/*.zip; do
    cp "$zip" "$output/"
    echo "make-zips.sh: $output/$(basename "$zip")"
  done
done
