#!/usr/bin/env bash
# The README's Hello program through the natives jar with java.io.tmpdir on a file system mounted
# noexec, as on hardened Linux: first the loader's error, which must name the folder, the reason and
# both properties (not the bare "failed to map segment"); then success with -Dvelmora.natives.dir,
# and with -Dvelmora.library. The test mount lives in a private mount namespace (unshare -m), so
# nothing outside this test ever sees it. Skipped (77), with the reason, where that is refused.
#
# Usage: noexec.sh README JAR WORK_DIR
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "noexec.sh: usage: noexec.sh README JAR WORK_DIR" >&2
  exit 2
fi
readme=$1
jar=$(realpath "$2")
work=$(realpath -m "$3")
here=$(realpath "$(dirname "$0")")

if [ "${4:-}" != --inside ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "noexec.sh: skipped: mounting a noexec test file system needs root" >&2
    exit 77
  fi
  rm -rf "$work"
  mkdir -p "$work/noexec-tmp" "$work/natives" || exit 1
  source "$here/hello_checks.sh"
  compile_hello "$readme" "$jar" "$work" || exit 1
  if ! unshare -m true 2>/dev/null; then
    echo "noexec.sh: skipped: this machine refuses a private mount namespace (unshare -m)" >&2
    exit 77
  fi
  exec unshare -m bash "$0" "$readme" "$jar" "$work" --inside
fi

# Inside the private mount namespace from here on.
if ! mount -t tmpfs -o noexec,nosuid,size=16m tmpfs "$work/noexec-tmp" 2>"$work/mount.err"; then
  echo "noexec.sh: skipped: mounting a noexec tmpfs was refused: $(cat "$work/mount.err")" >&2
  exit 77
fi
echo "--- mounted: $(grep " $work/noexec-tmp " /proc/self/mountinfo)"

source "$here/hello_checks.sh"
hello() {
  env -u LD_LIBRARY_PATH java -Xcheck:jni -Djava.io.tmpdir="$work/noexec-tmp" \
    -Dvelmora.canlib=virtual "$@" -cp "$jar:$work" Hello 2>&1
}

printed=$(hello)
check_run "noexec java.io.tmpdir" error "$printed" \
  "the system refused to run code from the folder $work/noexec-tmp/velmora-natives-" \
  "mounted at $work/noexec-tmp, is mounted noexec" "-Dvelmora.natives.dir=" "-Dvelmora.library="
if [ -n "$(ls -A "$work/noexec-tmp")" ]; then
  check_failed "the refused extraction left $(ls "$work/noexec-tmp") behind"
fi

printed=$(hello -Dvelmora.natives.dir="$work/natives")
check_run "with -Dvelmora.natives.dir" ok "$printed" "channel 1 received 0123: 01 02 03"

natives_path=com/tessivar/bms/can/kvaser/natives/linux-x86_64
(cd "$work" && jar xf "$jar" "$natives_path/") || exit 1
printed=$(hello -Dvelmora.library="$work/$natives_path/libVelmoraJava.so")
check_run "with -Dvelmora.library" ok "$printed" "channel 1 received 0123: 01 02 03"

if [ "$failures" -ne 0 ]; then
  echo "noexec.sh: $failures check(s) failed; see FAILED above" >&2
  exit 1
fi
echo "noexec.sh: the error names folder, reason and both properties; both properties work"
