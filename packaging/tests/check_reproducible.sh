#!/usr/bin/env bash
# Builds the Linux packages of this commit twice, in two fresh trees at different paths, as
# scripts/release.sh does (VELMORA_RELEASE, SOURCE_DATE_EPOCH from the commit), and compares them
# byte for byte; where they differ, names the files inside that differ. With a toolchain file, the
# packages of that Linux architecture (a cross tree with its Java parts, as scripts/release.sh
# makes them through cross/).
# Usage: check_reproducible.sh SOURCE_DIR [TOOLCHAIN_FILE SYSROOTS_FOLDER]
set -u
source_dir=$1 toolchain=${2:-} sysroots=${3:-}
tree_args=(-DVELMORA_CROSS_BUILDS=OFF)
if [ -n "$toolchain" ]; then
  tree_args=(--toolchain "$toolchain" -DVELMORA_BUILD_JAVA=ON "-DVELMORA_SYSROOTS=$sysroots")
  arch=$(sed -n 's/^set(velmora_cross_debian_arch \(.*\))$/\1/p' "$toolchain")
  if [ ! -f "$sysroots/$arch/root/.velmora-sysroot" ]; then
    echo "skipped: no $arch sysroot in $sysroots, so the package's Depends cannot be computed;" \
      "make it with: bash cross/make-sysroot.sh $arch"
    exit 77
  fi
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmora-reproducible.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
if ! SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
  echo "skipped: $source_dir is no git checkout, so there is no commit time to build from"
  exit 77
fi
export SOURCE_DATE_EPOCH

for tree in first second-tree; do
  echo "building the packages in $tmp/$tree"
  if ! { cmake -S "$source_dir" -B "$tmp/$tree" -DCMAKE_BUILD_TYPE=Release -DVELMORA_RELEASE=ON \
    -DVELMORA_BUILD_TESTS=OFF "${tree_args[@]}" &&
    cmake --build "$tmp/$tree" -j 2 &&
    cpack --config "$tmp/$tree/CPackConfig.cmake" -B "$tmp/$tree-packages"; } \
    >"$tmp/$tree.log" 2>&1; then
    tail -n 30 "$tmp/$tree.log"
    echo "FAIL: building the packages in $tmp/$tree failed (log above)"
    exit 1
  fi
done

failed=0
for package in "$tmp"/first-packages/*.deb "$tmp"/first-packages/*.tar.gz; do
  name=$(basename "$package")
  other=$tmp/second-tree-packages/$name
  if [ ! -f "$other" ]; then
    echo "FAIL: the second build made no $name"
    failed=1
  elif cmp -s "$package" "$other"; then
    echo "ok: $name is byte-identical ($(sha256sum <"$package" | cut -c1-16)...)"
  else
    echo "FAIL: $name differs between the two builds; files inside that differ:"
    for copy in "$package" "$other"; do
      mkdir -p "$copy.x"
      case $copy in
        *.deb) dpkg-deb -R "$copy" "$copy.x" ;;
        *) tar -xzf "$copy" -C "$copy.x" ;;
      esac
    done
    diff -rq "$package.x" "$other.x"
    failed=1
  fi
done
exit "$failed"
