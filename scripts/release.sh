#!/usr/bin/env bash
# One command for a release: installs what the build and the packaging need (Debian 12, as root),
# builds a Release tree of the current commit (build-release/), and puts every package it can make
# into dist/ with a SHA256SUMS:
#   Linux .deb and .tar.gz of this machine's architecture (CPack, packaging/), and of every Linux
#     cross tree under build-release/cross/ that has its own CPack configuration;
#   the Windows zips (target windows_zips, windows/), where mingw-w64 is installed;
#   the released jars and their POMs (java/natives-jar/), where the build made them: velmora and
#     velmora-testsupport with natives inside, and their sibling velmora-dbc (the CAN database
#     library, no natives).
# Reproducible: SOURCE_DATE_EPOCH is the commit's time, and the same commit gives the same bytes.
# Says what it made, what it skipped and why, the sizes and how long it took.
# Usage: bash scripts/release.sh [dist-dir]   (default: dist)
set -euo pipefail
cd "$(dirname "$0")/.."

dist=${1:-dist}
build_dir=build-release
started=$SECONDS

. scripts/step.sh
skipped=()
skip() {
  skipped+=("$1")
}

step "installing the build and packaging tools" "see install-deps.sh's message above" \
  bash scripts/install-deps.sh test

commit=$(git rev-parse --short HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
if ! git diff --quiet HEAD -- 2>/dev/null; then
  echo "release.sh: WARNING: the working tree has uncommitted changes; the packages are made" \
    "from them, not from commit $commit alone" >&2
fi

echo "release.sh: building commit $commit in $build_dir (Release, VELMORA_RELEASE)"
step "configuring $build_dir" "see CMake's message above; delete $build_dir to start afresh" \
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVELMORA_RELEASE=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_JAVA=ON --log-level=ERROR
step "building $build_dir" "see the compiler's message above" \
  cmake --build "$build_dir" -j "$(nproc)"

rm -rf "$dist"
mkdir -p "$dist"

# ---- Linux: this machine's architecture, then every cross tree with its own CPack config --------
step "packaging $build_dir with CPack" "see CPack's message above" \
  cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir/packages"
cp "$build_dir"/packages/*.deb "$build_dir"/packages/*.tar.gz "$dist/"
cross_trees=0
for config in "$build_dir"/cross/*/CPackConfig.cmake; do
  [ -f "$config" ] || continue
  tree=$(dirname "$config")
  cross_trees=$((cross_trees + 1))
  if cpack --config "$config" -B "$tree/packages" >"$tree/packages.log" 2>&1; then
    cp "$tree"/packages/*.deb "$tree"/packages/*.tar.gz "$dist/"
  else
    skip "Linux packages of $tree: CPack failed, see $tree/packages.log"
  fi
done
[ "$cross_trees" -gt 0 ] || skip "Linux packages of other architectures: no cross tree with a CPack configuration under $build_dir/cross/"

# ---- Windows zips --------------------------------------------------------------------------------
# grep reads the whole list: quitting early would break make's pipe, a failure under pipefail.
if cmake --build "$build_dir" --target help | grep -x '... windows_zips' >/dev/null; then
  step "making the Windows zips" "see the message above" \
    cmake --build "$build_dir" --target windows_zips
  found=0
  for zip in "$build_dir"/windows/zips/*.zip; do
    [ -f "$zip" ] || continue
    cp "$zip" "$dist/"
    found=1
  done
  [ "$found" -eq 1 ] || skip "Windows zips: windows_zips made none in $build_dir/windows/zips/"
else
  skip "Windows zips: this tree has no windows_zips target (mingw-w64 missing? bash scripts/install-deps.sh test)"
fi

# ---- The released jars (natives inside; velmora-dbc without) and their POMs ----------------------
found=0
for file in "$build_dir"/java/natives-jar/release/*.jar "$build_dir"/java/natives-jar/release/*.pom; do
  [ -f "$file" ] || continue
  cp "$file" "$dist/"
  found=1
done
[ "$found" -eq 1 ] || skip "released jars and POMs: none in $build_dir/java/natives-jar/release/"

(cd "$dist" && LC_ALL=C sha256sum -- * >SHA256SUMS)

echo
echo "release.sh: commit $commit, in $dist/ ($((SECONDS - started)) s):"
(cd "$dist" && LC_ALL=C ls -l -- * | awk '{printf "  %10d  %s\n", $5, $NF}')
for reason in "${skipped[@]}"; do
  echo "release.sh: skipped: $reason"
done
