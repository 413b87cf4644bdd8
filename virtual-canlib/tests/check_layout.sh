#!/usr/bin/env bash
# Compiles the pinned layout of the shared bus state (bus_layout.cpp, compile-time assertions) with
# every compiler for a target we build that is installed here: 32-bit and 64-bit, Linux and
# Windows. Fails when one of them lays a field out elsewhere; skips (77) when only the host
# compiler is at hand, since the library's own build already checks that one.
# Usage: check_layout.sh LAYOUT_SOURCE INCLUDE_DIR...
set -uo pipefail
source=$1
shift
includes=()
for dir in "$@"; do includes+=("-I$dir"); done

checked=0 failed=0 missing=()
for compiler in i686-linux-gnu-g++ x86_64-linux-gnu-g++ aarch64-linux-gnu-g++ \
  arm-linux-gnueabihf-g++ i686-w64-mingw32-g++ x86_64-w64-mingw32-g++; do
  if ! command -v "$compiler" >/dev/null; then
    missing+=("$compiler")
    continue
  fi
  if "$compiler" -std=c++17 -fsyntax-only -Wall -Wextra -Werror "${includes[@]}" "$source"; then
    echo "check_layout: $compiler: same layout"
    checked=$((checked + 1))
  else
    echo "check_layout: $compiler lays out the bus state differently (errors above)" >&2
    failed=$((failed + 1))
  fi
done
[ ${#missing[@]} -eq 0 ] || echo "check_layout: not installed, not checked: ${missing[*]}"
if [ "$failed" -gt 0 ]; then
  echo "check_layout: fix the field order or padding in bus_state.h so every target agrees" >&2
  exit 1
fi
if [ "$checked" -lt 2 ]; then
  echo "check_layout: skipped: fewer than two target compilers installed" \
    "(bash scripts/install-deps.sh test installs them)"
  exit 77
fi
