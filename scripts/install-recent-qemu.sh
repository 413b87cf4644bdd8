#!/usr/bin/env bash
# Installs qemu-user 10 or later from bookworm-backports when the installed one is missing or
# older. Debian 12's own qemu 7.2 aborts the i386 Java VM at its first implicit
# NullPointerException and makes every wine process search guest memory page by page (about a
# minute each); the suites of the Linux cross builds (cross/) and the 32-bit wine suite need the
# newer one. Only qemu-user comes from backports; nothing is registered with binfmt_misc here.
# Usage (as root): bash scripts/install-recent-qemu.sh
set -euo pipefail

qemu=/usr/bin/qemu-i386
minimum_major=10
backports_list=/etc/apt/sources.list.d/bookworm-backports.sources

fail() {
  echo "install-recent-qemu.sh: $*" >&2
  exit 1
}

# True when $qemu exists and its major version is at least $minimum_major.
qemu_recent_enough() {
  local major
  major=$("$qemu" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  [ -n "$major" ] && [ "$major" -ge "$minimum_major" ]
}

qemu_recent_enough && exit 0
[ "$(id -u)" -eq 0 ] || fail "qemu-user $minimum_major or later is missing; run this script as root to install it from bookworm-backports"

if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' >"$backports_list"
fi
echo "install-recent-qemu.sh: installing qemu-user from bookworm-backports"
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq &&
  apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends \
    -t bookworm-backports qemu-user >/dev/null; }; then
  fail "apt-get could not install qemu-user from bookworm-backports; check the network and 'apt-get update', then run again"
fi
qemu_recent_enough || fail "$qemu is missing or older than $minimum_major after the install"
echo "install-recent-qemu.sh: $("$qemu" --version | head -1)"
