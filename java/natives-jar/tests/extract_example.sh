#!/usr/bin/env bash
# Writes the files of one README example into a folder. The README marks each file of example NAME
# with a line "<!-- example NAME: FILE -->" right before a fenced block.
# Usage: extract_example.sh README NAME FOLDER
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "extract_example.sh: usage: extract_example.sh README NAME FOLDER" >&2
  exit 2
fi
readme=$1
name=$2
folder=$3
awk -v name="$name" -v dir="$folder" '
  match($0, "^<!-- example " name ": [^ ]+ -->$") {
    file = $0; sub("^<!-- example " name ": ", "", file); sub(" -->$", "", file)
    want = 1; next
  }
  want && /^```/ { want = 0; inside = 1; target = dir "/" file; printf "" > target; next }
  inside && /^```/ { inside = 0; close(target); found++; next }
  inside { print > target }
  END { if (!found) exit 1 }
' "$readme" || {
  echo "extract_example.sh: $readme has no example '$name' (lines '<!-- example $name: FILE -->'" \
    "before fenced blocks)" >&2
  exit 1
}
