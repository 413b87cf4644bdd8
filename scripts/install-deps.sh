#!/usr/bin/env bash
# Installs, from Debian's packages, what the build needs ("build") or what the full test run needs
# ("test"). Installs only what is missing, so a second run costs a few seconds.
set -euo pipefail

what=${1:-build}
packages_dir="$(dirname "$0")/packages"

# Each list names one component's packages, one per line ('#' starts a comment): build.txt for the
# build, test-*.txt for what the full test run adds.
read_packages() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$@"
}

case "$what" in
  build) mapfile -t wanted < <(read_packages "$packages_dir/build.txt") ;;
  test) mapfile -t wanted < <(read_packages "$packages_dir"/build.txt "$packages_dir"/test-*.txt) ;;
  *) echo "install-deps.sh: unknown set '$what'; use 'build' or 'test'" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  need_root=1
else
  need_root=0
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# wine's 32-bit loader needs a kernel that runs 32-bit programs, or qemu emulation where it cannot.
enable_i386_emulation() {
  if [ "$what" = test ]; then
    bash "$(dirname "$0")/enable-i386-emulation.sh" ||
      echo "install-deps.sh: WARNING: no 32-bit emulation, so the 32-bit wine suite will be skipped" >&2
  fi
}

# The Linux cross builds' suites (cross/) run Debian's JVMs for arm64, armhf and i386 under
# qemu-user, from sysroots downloaded once into /var/cache/velmora-sysroots.
set_up_foreign_jvms() {
  if [ "$what" = test ]; then
    local arch
    bash "$(dirname "$0")/install-recent-qemu.sh" ||
      echo "install-deps.sh: WARNING: no qemu-user 10, so the suites of cross/ will be skipped" >&2
    for arch in arm64 armhf i386; do
      bash "$(dirname "$0")/../cross/make-sysroot.sh" "$arch" ||
        echo "install-deps.sh: WARNING: no $arch sysroot, so the $arch suites will be skipped" >&2
    done
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  enable_i386_emulation
  set_up_foreign_jvms
  exit 0
fi

if [ "$need_root" -eq 1 ]; then
  echo "install-deps.sh: missing packages: ${missing[*]}" >&2
  echo "install-deps.sh: run as root (or install them with apt-get) and try again" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# One installer at a time: apt's own locks fail at once instead of waiting.
exec 9>/var/lock/velmora-install-deps.lock
flock 9
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
echo "install-deps.sh: installing ${missing[*]}"
if ! { apt-get update -qq && apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}" >/dev/null; }; then
  echo "install-deps.sh: apt-get could not install: ${missing[*]}" >&2
  echo "install-deps.sh: check the network to Debian's mirrors and 'apt-get update', then run again" >&2
  exit 1
fi
enable_i386_emulation
set_up_foreign_jvms
