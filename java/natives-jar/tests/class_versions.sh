#!/usr/bin/env bash
# Checks that every class file in a jar has the given class-file major version (52: Java 8), so
# that what a user's program needs runs on the Java it promises. Names every class that differs.
#
# Usage: class_versions.sh MAJOR JAR...
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "class_versions.sh: usage: class_versions.sh MAJOR JAR..." >&2
  exit 2
fi
want=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-class-versions.XXXXXX")
trap 'rm -rf "$work"' EXIT

wrong=0
for jar in "$@"; do
  folder="$work/$(basename "$jar")"
  jar_path=$(realpath "$jar")
  mkdir -p "$folder"
  (cd "$folder" && jar xf "$jar_path")
  count=0
  while IFS= read -r -d '' class; do
    # Bytes 6 and 7 of a class file: the major version, big-endian.
    major=$(od -An -tu1 -j6 -N2 "$class" | awk '{ print $1 * 256 + $2 }')
    count=$((count + 1))
    if [ "$major" != "$want" ]; then
      echo "class_versions.sh: $(basename "$jar"): ${class#"$folder"/} has class-file version" \
        "$major, not $want" >&2
      wrong=$((wrong + 1))
    fi
  done < <(find "$folder" -name '*.class' -print0)
  if [ "$count" -eq 0 ]; then
    echo "class_versions.sh: $(basename "$jar") holds no class files" >&2
    wrong=$((wrong + 1))
  fi
  echo "$(basename "$jar"): $count class files checked"
done
if [ "$wrong" -ne 0 ]; then
  echo "class_versions.sh: $wrong class file(s) are not version $want (see above); compile them" \
    "with the --release that matches" >&2
  exit 1
fi
echo "class_versions.sh: every class file has version $want"
