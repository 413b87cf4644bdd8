#!/usr/bin/env bash
# Checks a Windows release zip as a user gets it, under wine: its file list and bytes, the user
# libraries' class files (Java 8), then, in a fresh 64-bit wine prefix, the zip unpacked and
# VelmoraJava.dll driven by a java.exe-like host program from another folder, with the
# system-CANlib double in the system folder as Kvaser's canlib32.dll:
#   - no canlib32.dll installed: the DLL does not load (the virtual one is not taken by itself);
#   - Kvaser's driver installed: by default VelmoraJava.dll uses the system folder's canlib32.dll;
#   - the virtual one chosen on purpose (loaded by full path first): the virtual one, frames flow.
# Then velmora-can.cmd under wine's cmd: its usage; its one-line error without a Java; and, with a
# java.exe that prints its arguments, the command it would run with and without --virtual.
#
# Usage: check-release-zip.sh win32|win64 ZIP BUILD_TREE PREFIX SOURCE_DIR HOST_BUILD_DIR JAR...
#   BUILD_TREE  the Windows cross tree of that architecture (java_like_host.exe in bin/, the
#               system-CANlib double's canlib32.dll in system-canlib-double/, the printing
#               java.exe in fake-jdk/bin/)
#   PREFIX      the wine prefix to make afresh (removed first)
#   JAR...      the file names of the tool's jars, in class-path order
# Exit: 0 all checks passed, 1 a check failed, 77 this machine cannot run 32-bit programs (skip).
set -uo pipefail
# The Linux side's Java must not leak into the prefix: the launcher looks for a Windows one.
unset JAVA_HOME WINEPATH

[ $# -ge 7 ] || { echo "usage: check-release-zip.sh win32|win64 ZIP BUILD_TREE PREFIX SOURCE_DIR HOST_BUILD_DIR JAR..." >&2; exit 2; }
arch=$1 zip=$2 tree=$3 prefix=$4 source_dir=$5 host_build=$6
shift 6
jars=("$@")
run_under_wine="$(dirname "$0")/../run-under-wine.sh"
# One 64-bit prefix, as on 64-bit Windows, where 32-bit and 64-bit programs share the machine.
if [ "$arch" = win32 ]; then
  system_folder=syswow64 program_arch=win32-in-win64
else
  system_folder=system32 program_arch=win64
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

[ -f "$zip" ] || { echo "check-release-zip.sh: $zip is missing; make it with: cmake --build <build dir> --target windows_zips" >&2; exit 1; }
top=$(basename "$zip" .zip)

# ---- The zip's file list ----------------------------------------------------------------------
# The libraries for users' programs are there whatever the tool's class path holds.
user_jars=(velmora.jar velmora-dbc.jar)
expected_entries=("$top/" "$top/VelmoraJava.dll" "$top/virtual/" "$top/virtual/canlib32.dll"
                  "$top/velmora-can.cmd" "$top/lib/" "$top/README.txt" "$top/LICENSE.txt"
                  "$top/THIRD-PARTY-NOTICES.txt" "$top/bms.dbc")
for jar in "${jars[@]}" "${user_jars[@]}"; do expected_entries+=("$top/lib/$jar"); done
actual=$(unzip -Z1 "$zip" | LC_ALL=C sort)
# CPack writes no entry for the top folder itself; unzip makes it all the same.
expected=$(printf '%s\n' "${expected_entries[@]}" | grep -vx "$top/" | LC_ALL=C sort -u)
if [ "$actual" = "$expected" ]; then
  pass "file list of $(basename "$zip")"
else
  fail "file list of $(basename "$zip") differs (< expected, > in the zip):"
  diff <(echo "$expected") <(echo "$actual") >&2
fi

# ---- Its bytes: no path of the build machine, no link time stamp --------------------------------
# The PE header's time stamp: none at link time (0), and the release's own time once CPack's strip
# has rewritten the header (binutils takes SOURCE_DATE_EPOCH, which make-zips.sh sets as below).
release_time=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null)}
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
for path in "$source_dir" "$host_build"; do
  if found=$(grep -rlF "$path" "$unpacked"); then
    fail "the zip names $path in: $found"
  else
    pass "no $path in the zip's files"
  fi
done
for dll in VelmoraJava.dll virtual/canlib32.dll; do
  file=$unpacked/$top/$dll
  pe_header=$(od -An -t u4 -j 60 -N 4 "$file" | tr -d ' ')
  stamp=$(od -An -t u4 -j $((pe_header + 8)) -N 4 "$file" | tr -d ' ')
  if [ "$stamp" = 0 ] || [ "$stamp" = "$release_time" ]; then
    pass "$dll: PE time stamp $stamp, not the build's time"
  else
    fail "$dll: PE time stamp $stamp, neither 0 nor the release's time $release_time"
  fi
done

# ---- The user libraries: Java 8, as users' 32-bit Windows JVMs often are -----------------------
user_jar_files=()
for jar in "${user_jars[@]}"; do user_jar_files+=("$unpacked/$top/lib/$jar"); done
if versions=$(bash "$source_dir/java/natives-jar/tests/class_versions.sh" 52 \
  "${user_jar_files[@]}" 2>&1); then
  pass "${user_jars[*]}: class files of version 52 (Java 8)"
else
  fail "the user libraries are not all class files of Java 8:"
  echo "$versions" | sed 's/^/    /' >&2
fi

# ---- Under wine ---------------------------------------------------------------------------------
wineserver_for_prefix="$(dirname "$0")/../wineserver-for-prefix.sh"
"$wineserver_for_prefix" stop "$prefix"
rm -rf "$prefix"
stop_wine() { "$wineserver_for_prefix" stop "$prefix"; rm -rf "$unpacked"; }
trap stop_wine EXIT
# The checks below run one wine program after another: one server must serve them all.
if ! "$wineserver_for_prefix" start win64 "$prefix"; then
  echo "check-release-zip.sh: wine could not make the prefix $prefix" >&2
  exit 1
fi
drive_c=$prefix/drive_c
unzip -q "$zip" -d "$drive_c"
# The host lives in a folder of its own, as java.exe in a JDK's bin folder.
mkdir -p "$drive_c/jdk/bin" "$drive_c/fake-jdk/bin"
cp "$tree/bin/java_like_host.exe" "$drive_c/jdk/bin/"
cp "$tree/fake-jdk/bin/java.exe" "$drive_c/fake-jdk/bin/"
home="C:\\$top"

# Runs a Windows program under wine; its output, without wine's carriage returns, in $output and
# its exit status in $status. A machine without 32-bit support ends the test as skipped.
run() {
  output=$("$run_under_wine" "$@" 2>&1 | tr -d '\r')
  status=${PIPESTATUS[0]}
  if [ "$status" = 77 ]; then
    echo "$output" >&2
    exit 77
  fi
}
host() { run "$program_arch" "$prefix" "$drive_c/jdk/bin/java_like_host.exe" "$@"; }
# expect NAME STATUS EXPECTED_OUTPUT: the last run's status and whole output.
expect() {
  if [ "$status" = "$2" ] && [ "$output" = "$3" ]; then
    pass "$1"
  else
    fail "$1: exit status $status (expected $2), output:"
    echo "$output" | sed 's/^/    /' >&2
    echo "  expected:" >&2
    echo "$3" | sed 's/^/    /' >&2
  fi
}

virtual_run="canlib32.dll in use: $home\\virtual\\canlib32.dll
sender _init(0, 500000): true
receiver _init(1, 500000): true
sender _send(0x123, 01 02 03): true
receiver _read: true, 00 00 01 23 01 02 03 ff ff ff ff ff
sender _close: done
receiver _close: done"

host "$home\\VelmoraJava.dll"
expect "no canlib32.dll installed: VelmoraJava.dll does not load (it takes no virtual one by itself)" 3 \
"canlib32.dll in use: none
cannot load $home\\VelmoraJava.dll: Windows error 126"

cp "$tree/system-canlib-double/canlib32.dll" "$drive_c/windows/$system_folder/canlib32.dll"
host "$home\\VelmoraJava.dll"
# A 32-bit program sees SysWOW64 as System32.
expect "default with Kvaser's driver installed: the system folder's canlib32.dll" 1 \
"canlib32.dll in use: C:\\windows\\system32\\canlib32.dll
sender _init(0, 500000): threw java/lang/Exception: Cannot open CAN channel 0: the system-CANlib double (canlib32.dll of the system folder), status 0"

host --preload "$home\\virtual\\canlib32.dll" "$home\\VelmoraJava.dll"
expect "virtual on purpose with Kvaser's driver installed: the zip's virtual canlib32.dll" 0 \
"$virtual_run"

# ---- velmora-can.cmd under wine's cmd ----------------------------------------------------------
launcher="$home\\velmora-can.cmd"
run win64 "$prefix" cmd /c "$launcher"
expect "velmora-can.cmd without arguments: its usage" 2 \
"usage: velmora-can.cmd [--virtual] dump|send|monitor|replay|demo [options]
       velmora-can.cmd --help      all commands and options
  --virtual  the virtual CANlib, virtual\\canlib32.dll: a simulated bus. Without it,
             VelmoraJava.dll uses the canlib32.dll installed with Kvaser's driver.
  monitor    in a console window: the table redrawn in place with ANSI sequences, no
             keys (stop it with Ctrl-C or --time; --stale drops quiet rows); with its
             output piped or redirected: a plain-text table every --interval.
needs Java 17 or later: set JAVA_HOME, or put java.exe on PATH"

run win64 "$prefix" cmd /c "$launcher" --virtual demo
expect "velmora-can.cmd without a Java: one line, what to install" 1 \
"velmora-can: no Java found (JAVA_HOME is not set, no java.exe on PATH): install Java 17 or later (e.g. Eclipse Temurin) and set JAVA_HOME"

JAVA_HOME='C:\no-jdk' run win64 "$prefix" cmd /c "$launcher" demo
expect "velmora-can.cmd with a JAVA_HOME without java.exe: one line" 1 \
"velmora-can: JAVA_HOME (C:\\no-jdk) has no bin\\java.exe: point JAVA_HOME at a Java 17 or later, or install one (e.g. Eclipse Temurin)"

# No Windows JVM exists here: a java.exe that prints its arguments shows what would run.
class_path=
for jar in "${jars[@]}"; do class_path+="${class_path:+;}$home\\lib\\$jar"; done
java_command() {
  printf '%s\n' "-Dvelmora.canlib=$1" "-Dvelmora.library=$home\\VelmoraJava.dll" \
    "-Djava.library.path=$home\\." -cp "$class_path" com.tessivar.bms.can.tool.VelmoraCan "${@:2}"
}
JAVA_HOME='C:\fake-jdk' run win64 "$prefix" cmd /c "$launcher" send --channel 1 123#0102
expect "velmora-can.cmd send through JAVA_HOME: the system's CANlib" 0 \
"$(java_command system send --channel 1 123#0102)"
WINEPATH='C:\fake-jdk\bin' run win64 "$prefix" cmd /c "$launcher" --virtual dump --count 2
expect "velmora-can.cmd --virtual dump through PATH: the virtual CANlib" 0 \
"$(java_command virtual dump --count 2)"

if [ "$failures" -gt 0 ]; then
  echo "check-release-zip.sh: $failures check(s) of $(basename "$zip") failed (see FAIL above)" >&2
  exit 1
fi
echo "check-release-zip.sh: $(basename "$zip"): all checks passed"
