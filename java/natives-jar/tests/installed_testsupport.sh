#!/usr/bin/env bash
# The test support as the Debian package installs it (plain jars in share/java, the libraries in
# <libdir>/jni, the virtual CANlib in <libdir>/velmora/virtual): the README's JUnit example, compiled
# against the installed jars only, runs with java.library.path naming the installed jni folder and
# no LD_LIBRARY_PATH. VirtualCanlib then loads the installed virtual CANlib first, so both halves
# steer one bus. Installs into a temporary prefix, never into the machine's own folders.
#
# Usage: installed_testsupport.sh BUILD_DIR README JUNIT_CONSOLE_JAR WORK_DIR
set -uo pipefail

if [ $# -ne 4 ]; then
  echo "installed_testsupport.sh: usage: installed_testsupport.sh BUILD_DIR README" \
    "JUNIT_CONSOLE_JAR WORK_DIR" >&2
  exit 2
fi
build=$1
readme=$2
junit=$3
work=$(realpath -m "$4")
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work/test" || exit 1

for component in runtime virtual java testsupport; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null || {
    echo "installed_testsupport.sh: cmake --install of component $component failed" >&2
    exit 1
  }
done
jni=$(dirname "$(find "$prefix" -name libVelmoraJava.so | head -1)")
if [ ! -f "$jni/libVirtualCanlibJava.so" ]; then
  echo "installed_testsupport.sh: the install has no libVirtualCanlibJava.so beside" \
    "libVelmoraJava.so ($jni)" >&2
  exit 1
fi
java_dir="$prefix/share/java"
class_path="$java_dir/velmora.jar:$java_dir/velmora-testsupport.jar"

bash "$(dirname "$0")/extract_example.sh" "$readme" junit "$work/test" || exit 1
javac -d "$work/test" -cp "$class_path:$junit" "$work/test/CanBusTest.java" || exit 1
# The project's JUnit runner: -Xcheck:jni, and a failure on any test failure or JNI complaint.
env -u LD_LIBRARY_PATH sh "$(dirname "$0")/../../cmake/run_junit_checked.sh" java "$junit" "$jni" \
  "$class_path:$work/test" || {
  echo "installed_testsupport.sh: the JUnit example failed on the installed files; see above" >&2
  exit 1
}
echo "installed_testsupport.sh: the installed test support steers the installed virtual CANlib"
