#!/usr/bin/env bash
# Builds a file again with COMMAND (into AGAIN) and checks that it is byte for byte the one the
# build made (BUILT): the jars carry no build time, order or path of their own.
# Usage: same_bytes.sh BUILT AGAIN COMMAND...
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "same_bytes.sh: usage: same_bytes.sh BUILT AGAIN COMMAND..." >&2
  exit 2
fi
built=$1
again=$2
shift 2
rm -rf "$again" "$again.work"
"$@"
if ! cmp "$built" "$again"; then
  echo "same_bytes.sh: $again, built again from the same inputs, differs from $built;" \
    "compare them with: diff <(unzip -lv $built) <(unzip -lv $again)" >&2
  exit 1
fi
echo "same_bytes.sh: $(basename "$built") built again is byte-identical ($(sha256sum <"$built" | cut -c1-16)...)"
