#!/usr/bin/env bash
# Runs one of the README's examples as a user would, so that the README and the tests cannot drift
# apart. The README marks each file of example NAME with a line
#   <!-- example NAME: FILE -->
# right before a fenced block (extract_example.sh). FILE "commands" is run with bash in a fresh
# folder holding the other files and the given release files; FILE "output", if there, lists lines
# that must appear in what the commands print, in that order.
#
# Usage: readme_example.sh README NAME [RELEASE_FILE...]
# Every JVM runs under -Xcheck:jni (JAVA_TOOL_OPTIONS, or EXAMPLE_JAVA_TOOL_OPTIONS where set),
# and the example fails on its complaints.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "readme_example.sh: usage: readme_example.sh README NAME [RELEASE_FILE...]" >&2
  exit 2
fi
readme=$1
name=$2
shift 2

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-example-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
for file in "$@"; do
  cp "$file" "$work/"
done

bash "$(dirname "$0")/extract_example.sh" "$readme" "$name" "$work"
if [ ! -f "$work/commands" ]; then
  echo "readme_example.sh: $readme has no block '<!-- example $name: commands -->'; mark the" \
    "example's commands there" >&2
  exit 1
fi

echo "--- $name: running in $work"
sed 's/^/    /' "$work/commands"
status=0
(cd "$work" && unset LD_LIBRARY_PATH && JAVA_TOOL_OPTIONS=${EXAMPLE_JAVA_TOOL_OPTIONS--Xcheck:jni} bash -e commands) >"$work/.printed" 2>&1 || status=$?
cat "$work/.printed"
if [ "$status" -ne 0 ]; then
  echo "readme_example.sh: the commands of example '$name' failed (status $status); see above" >&2
  exit 1
fi
if grep -q -e 'WARNING in native method' -e 'FATAL ERROR' "$work/.printed"; then
  echo "readme_example.sh: -Xcheck:jni complained in example '$name'; see above" >&2
  exit 1
fi
# Every expected line, in order (fixed strings; blank lines in the block are ignored).
remaining=$(cat "$work/.printed")
while IFS= read -r expected; do
  [ -n "$expected" ] || continue
  if ! grep -qF -- "$expected" <<<"$remaining"; then
    echo "readme_example.sh: example '$name' did not print, in order: $expected" >&2
    exit 1
  fi
  remaining=$(awk -v line="$expected" 'found { print } !found && index($0, line) { found = 1 }' \
    <<<"$remaining")
done < <(cat "$work/output" 2>/dev/null)
echo "--- $name: as the README says"
