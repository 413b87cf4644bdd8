#!/usr/bin/env bash
# The loader of the natives jar, driven by the README's Hello program: what a user sees when the
# system's CANlib is missing, on a platform the jar does not carry, with a damaged jar, with an
# extraction folder that does not exist, with a bad velmora.canlib; and the run on an installed
# library named by velmora.library. Each error must be the loader's own text, and no extraction
# folder may be left behind.
#
# Usage: loader_cases.sh README JAR WORK_DIR
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "loader_cases.sh: usage: loader_cases.sh README JAR WORK_DIR" >&2
  exit 2
fi
readme=$1
jar=$(realpath "$2")
work=$(realpath -m "$3")
here=$(dirname "$0")
rm -rf "$work"
mkdir -p "$work/natives" || exit 1
bash "$here/extract_example.sh" "$readme" hello "$work" || exit 1
javac -d "$work" -cp "$jar" "$work/Hello.java" || exit 1

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# run_case NAME STATUS(ok|error) 'TEXT...' -- JAVA_ARGS...: runs Hello (class path CASE_CLASS_PATH,
# default the jar), checks the outcome and that every TEXT (fixed strings) is in what it printed.
run_case() {
  local name=$1 want=$2
  shift 2
  local texts=()
  while [ "$1" != -- ]; do
    texts+=("$1")
    shift
  done
  shift
  local printed status=0
  printed=$(env -u LD_LIBRARY_PATH java -Xcheck:jni -Dvelmora.natives.dir="$work/natives" "$@" \
    -cp "${CASE_CLASS_PATH:-$jar}:$work" Hello 2>&1) || status=$?
  echo "--- $name (exit $status)"
  echo "$printed" | sed 's/^/    /'
  if [ "$want" = ok ] && [ "$status" -ne 0 ]; then fail "$name: exit $status, wanted success"; fi
  if [ "$want" = error ] && [ "$status" -eq 0 ]; then fail "$name: succeeded, wanted an error"; fi
  for text in "${texts[@]}"; do
    grep -qF -- "$text" <<<"$printed" || fail "$name: no '$text' in what it printed"
  done
  if grep -q -e 'WARNING in native method' -e 'FATAL ERROR' <<<"$printed"; then
    fail "$name: -Xcheck:jni complained"
  fi
  if [ -n "$(ls -A "$work/natives")" ]; then
    fail "$name: left $(ls "$work/natives") in the extraction folder"
    rm -rf "${work:?}/natives/"*
  fi
}

if ldconfig -p 2>/dev/null | grep -q 'libcanlib\.so\.1 '; then
  echo "--- missing system CANlib: not run, this machine has a libcanlib.so.1 installed" \
    "($(ldconfig -p | grep 'libcanlib\.so\.1 ' | head -1))"
else
  run_case "missing system CANlib" error \
    "VelmoraNatives: the system's CANlib (libcanlib.so.1) was not found" \
    "VelmoraNatives.load(VelmoraNatives.Canlib.VIRTUAL) or -Dvelmora.canlib=virtual" --
fi

run_case "platform not carried" error \
  "no VelmoraJava natives for this platform, os.name Linux, os.arch riscv64 (linux-riscv64);" \
  "this jar carries linux-x86_64" "-Dvelmora.library=<path>" -- \
  -Dos.arch=riscv64 -Dvelmora.canlib=virtual

run_case "extraction folder missing" error \
  "cannot extract the natives into $work/missing:" "-Dvelmora.natives.dir=" \
  "-Dvelmora.library=" -- -Dvelmora.natives.dir="$work/missing" -Dvelmora.canlib=virtual

run_case "bad velmora.canlib" error \
  "velmora.canlib=hardware is not a CANlib choice; use system, virtual or socketcan" -- \
  -Dvelmora.canlib=hardware

# A jar whose library was swapped after the build: the recorded checksum must catch it.
natives_path=com/tessivar/bms/can/kvaser/natives/linux-x86_64
mkdir -p "$work/altered/$natives_path"
(cd "$work/altered" && jar xf "$jar" "$natives_path/libVelmoraJava.so") || exit 1
printf 'X' >>"$work/altered/$natives_path/libVelmoraJava.so"
cp "$jar" "$work/altered.jar"
(cd "$work/altered" && jar uf "$work/altered.jar" "$natives_path/libVelmoraJava.so") || exit 1
CASE_CLASS_PATH=$work/altered.jar run_case "altered jar" error \
  "linux-x86_64/libVelmoraJava.so extracted into $work/natives/velmora-natives-" \
  "the jar is damaged or was altered, get it again" -- \
  -Dvelmora.canlib=virtual

# An installed library (here the jar's own files, laid out as the jar has them) instead of
# extracting; the virtual CANlib from its folder's virtual/.
(cd "$work" && jar xf "$jar" "$natives_path/") || exit 1
run_case "installed library by velmora.library" ok "channel 1 received 0123: 01 02 03" -- \
  -Dvelmora.canlib=virtual -Dvelmora.library="$work/$natives_path/libVelmoraJava.so"

if [ "$failures" -ne 0 ]; then
  echo "loader_cases.sh: $failures check(s) failed; see FAILED above" >&2
  exit 1
fi
echo "loader_cases.sh: every case as expected"
