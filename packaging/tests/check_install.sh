#!/usr/bin/env bash
# cmake --install into a temporary prefix, then moved elsewhere: no binary with a search path or a
# build path in it, the launcher runs the demo, and the README's own program compiles against the
# installed jar and runs on the installed virtual CANlib and on the system-CANlib double.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR SYSTEM_CANLIB_DOUBLE_DIR JDK_BIN
set -u
build_dir=$1 source_dir=$2 system_canlib_double_dir=$3 jdk_bin=$4
readme=$source_dir/README.md
. "$(dirname "$0")/release_checks.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
if ! cmake --install "$build_dir" --prefix "$tmp/installed" --strip >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  exit 1
fi
mv "$tmp/installed" "$tmp/moved"

check_tree_is_clean "$tmp/moved"
check_tool "$tmp/moved"
check_user_program "$tmp/moved"
[ "$failed" -eq 0 ] && echo "ok: the moved install has no search paths or build paths and runs"
exit "$failed"
