#!/usr/bin/env bash
# dpkg-shlibdeps for a cross tree's package: reads the needs of the architecture's binaries with
# its cross objdump and answers them from the sysroot of Debian 12 for that architecture
# (cross/make-sysroot.sh: its libraries and a dpkg database with their symbols files), never from
# the build machine's own libraries. CPack runs it in place of dpkg-shlibdeps (cross/shlibdeps.cmake).
# Usage: dpkg-shlibdeps-in-sysroot.sh ARCH SYSROOT_FOLDER [dpkg-shlibdeps arguments...]
set -euo pipefail

arch=${1:?usage: dpkg-shlibdeps-in-sysroot.sh ARCH SYSROOT_FOLDER [ARGS...]}
base=${2:?usage: dpkg-shlibdeps-in-sysroot.sh ARCH SYSROOT_FOLDER [ARGS...]}
shift 2
case "${1:-}" in
  --version | --help) exec dpkg-shlibdeps "$@" ;;
esac
if [ ! -f "$base/root/.velmora-sysroot" ] || [ ! -f "$base/dpkg/status" ]; then
  echo "dpkg-shlibdeps-in-sysroot.sh: no $arch sysroot in $base, so the package's dependencies" \
    "cannot be computed; make it with: bash cross/make-sysroot.sh $arch $(dirname "$base")" >&2
  exit 1
fi
multiarch=$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2>/dev/null)
export DEB_HOST_ARCH=$arch
exec dpkg-shlibdeps "--admindir=$base/dpkg" "-l$base/root/usr/lib/$multiarch" "$@"
