#!/usr/bin/env bash
# Builds one jar twice from the same inputs, in two fresh folders, and checks that the two are byte
# for byte the same: the jars carry no build time, order or path of their own.
# Usage: same_bytes.sh FOLDER BUILD_JAR_SCRIPT CMAKE_DEFINITION...
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "same_bytes.sh: usage: same_bytes.sh FOLDER BUILD_JAR_SCRIPT CMAKE_DEFINITION..." >&2
  exit 2
fi
folder=$1
script=$2
shift 2
rm -rf "$folder"
for build in first second; do
  cmake "$@" "-DOUTPUT=$folder/$build.jar" "-DWORK=$folder/$build.work" -P "$script"
  # A second apart, so that a wall-clock time stamp in the jar would show as a difference.
  sleep 1
done
if ! cmp "$folder/first.jar" "$folder/second.jar"; then
  echo "same_bytes.sh: two builds of one jar from the same inputs differ; compare them with:" \
    "diff <(unzip -lv $folder/first.jar) <(unzip -lv $folder/second.jar)" >&2
  exit 1
fi
echo "same_bytes.sh: built twice, byte-identical ($(sha256sum <"$folder/first.jar" | cut -c1-16)...)"
