#!/usr/bin/env bash
# The tool loads the library the way both launchers ask it to, without them: the library named by
# -Dvelmora.library, and the CANlib chosen by -Dvelmora.canlib from the folder beside it
# (virtual/). Run here on Linux's JVM with a folder laid out as the Windows zip:
#   - velmora.canlib=virtual: the demo runs on the virtual CANlib, nothing on LD_LIBRARY_PATH;
#   - velmora.canlib=system: the system's CANlib is taken, and this machine has none, so the tool
#     says so (skipped where a libcanlib.so.1 is installed: it would open real channels).
# Usage: check_named_library.sh JAVA CLASS_PATH LIBRARY VIRTUAL_CANLIB DEMO_TRANSCRIPT
set -u
[ $# -eq 5 ] || { echo "usage: check_named_library.sh JAVA CLASS_PATH LIBRARY VIRTUAL_CANLIB DEMO_TRANSCRIPT" >&2; exit 2; }
java=$1 class_path=$2 library=$3 virtual_canlib=$4 transcript=$5

folder=$(mktemp -d "${TMPDIR:-/tmp}/named-library.XXXXXX") || exit 2
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/virtual"
cp "$library" "$folder/libVelmoraJava.so"
cp "$virtual_canlib" "$folder/virtual/libcanlib.so.1"
unset LD_LIBRARY_PATH

tool() {
  "$java" -Xcheck:jni "-Dvelmora.library=$folder/libVelmoraJava.so" "-Dvelmora.canlib=$1" \
    -cp "$class_path" com.tessivar.bms.can.tool.VelmoraCan demo >"$folder/out" 2>"$folder/err"
}

failed=0
tool virtual
status=$?
if [ "$status" -ne 0 ] || ! diff -u "$transcript" "$folder/out"; then
  echo "check_named_library.sh: velmora.canlib=virtual: exit status $status (expected 0), stderr:"
  cat "$folder/err"
  failed=1
else
  echo "ok: velmora.canlib=virtual runs the demo on the virtual CANlib beside the named library"
fi

if ldconfig -p 2>/dev/null | grep -q 'libcanlib\.so\.1 '; then
  echo "check_named_library.sh: a libcanlib.so.1 is installed here; the system case is left out"
else
  tool system
  status=$?
  if [ "$status" -eq 1 ] && grep -q 'libcanlib.so.1' "$folder/err"; then
    echo "ok: velmora.canlib=system takes the system's CANlib, which this machine lacks:"
    sed 's/^/    /' "$folder/err"
  else
    echo "check_named_library.sh: velmora.canlib=system: exit status $status (expected 1, the" \
      "missing libcanlib.so.1 named), stdout and stderr:"
    cat "$folder/out" "$folder/err"
    failed=1
  fi
fi
exit $failed
