#!/usr/bin/env bash
# The loader of the natives jar, driven by the README's Hello program: what a user sees when the
# system's CANlib is missing, on a platform the jar does not carry, with a damaged jar, with an
# extraction folder that does not exist, with a bad velmora.canlib; the platform folders of Windows
# JVMs; and the run on an installed library named by velmora.library. Each error must be the loader's own text, and no extraction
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
source "$here/hello_checks.sh"
compile_hello "$readme" "$jar" "$work" || exit 1

# run_case NAME ok|error 'TEXT...' -- JAVA_ARGS...: runs Hello (class path CASE_CLASS_PATH, default
# the jar) with the extraction folder in WORK_DIR/natives, checks the run and that the folder is
# left empty.
run_case() {
  local name=$1 want=$2
  shift 2
  local texts=()
  while [ "$1" != -- ]; do
    texts+=("$1")
    shift
  done
  shift
  local printed
  printed=$(env -u LD_LIBRARY_PATH java -Xcheck:jni -Dvelmora.natives.dir="$work/natives" "$@" \
    -cp "${CASE_CLASS_PATH:-$jar}:$work" Hello 2>&1)
  check_run "$name" "$want" "$printed" "${texts[@]}"
  if [ -n "$(ls -A "$work/natives")" ]; then
    check_failed "$name: left $(ls "$work/natives") in the extraction folder"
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

# The list of platforms depends on which cross builds this tree made; the host's is always in it.
run_case "platform not carried" error \
  "no VelmoraJava natives for this platform, os.name Linux, os.arch riscv64 (linux-riscv64);" \
  "this jar carries " "linux-x86_64" "-Dvelmora.library=<path>" -- \
  -Dos.arch=riscv64 -Dvelmora.canlib=virtual

# The JVMs' names of the Windows platforms, which no JVM here can show for real: a provider that no
# Windows folder carries stops the loader right after it chose the platform folder. A tree without
# the Windows builds has no such folder in the jar; the loader's error then names the folder.
jar_entries=$(jar tf "$jar") || exit 1
for names in "Windows 10|x86|windows-x86" "Windows 11|amd64|windows-x86_64"; do
  IFS='|' read -r os arch platform <<<"$names"
  if grep -q "^com/tessivar/bms/can/kvaser/natives/$platform/" <<<"$jar_entries"; then
    expected="this jar carries no socketcan CANlib for $platform;"
  else
    expected="no VelmoraJava natives for this platform, os.name $os, os.arch $arch ($platform);"
  fi
  run_case "platform folder for $os/$arch" error "$expected" -- \
    "-Dos.name=$os" "-Dos.arch=$arch" -Dvelmora.canlib=socketcan
done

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

# A load that failed after its provider was in leaves that provider in the process; a retry with
# another CANlib must be refused, or VelmoraJava would quietly take the provider left behind.
mkdir -p "$work/broken/virtual"
cp "$work/$natives_path/virtual/libcanlib.so.1" "$work/broken/virtual/"
echo "not a library" >"$work/broken/libVelmoraJava.so"
javac -d "$work" -cp "$jar" "$here/RetryWithOtherCanlib.java" || exit 1
printed=$(env -u LD_LIBRARY_PATH java -Xcheck:jni -Dvelmora.natives.dir="$work/natives" \
  -Dvelmora.library="$work/broken/libVelmoraJava.so" -cp "$jar:$work" RetryWithOtherCanlib 2>&1)
check_run "retry with another CANlib after a failed load" error "$printed" \
  "first load failed: VelmoraNatives: cannot load $work/broken/libVelmoraJava.so" \
  "IllegalStateException: VelmoraNatives: the virtual CANlib is already in this process"
grep -q "second load succeeded" <<<"$printed" && check_failed "the retry on the system's CANlib ran"

if [ "$failures" -ne 0 ]; then
  echo "loader_cases.sh: $failures check(s) failed; see FAILED above" >&2
  exit 1
fi
echo "loader_cases.sh: every case as expected"
