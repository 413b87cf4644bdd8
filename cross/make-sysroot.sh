#!/usr/bin/env bash
# Makes a sysroot for one Debian architecture: Debian 12's OpenJDK 17 (openjdk-17-jdk-headless)
# with every package it depends on, plus the C++ runtime of our test programs and the libsocketcan
# the SocketCAN CANlib links (headers, .pc file and library), unpacked into
# <cache>/<arch>/root. The machine's own apt and dpkg are left alone: apt runs with a private
# state and configuration (APT_CONFIG) under <cache>/<arch>/apt, and the packages are unpacked
# with dpkg-deb, never installed. A finished sysroot is reused; delete its folder to make it anew.
#
# Run a program of the sysroot with qemu-user: qemu-aarch64 -L <root> <root>/usr/lib/jvm/...
# Usage: bash cross/make-sysroot.sh ARCH [CACHE]   (ARCH: arm64, armhf or i386;
#        CACHE: default /var/cache/velmora-sysroots)
set -euo pipefail

arch=${1:?usage: make-sysroot.sh ARCH [CACHE]  (ARCH: arm64, armhf or i386)}
cache=${2:-/var/cache/velmora-sysroots}
case "$arch" in
  arm64 | armhf | i386) ;;
  *) echo "make-sysroot.sh: unknown architecture '$arch'; use arm64, armhf or i386" >&2; exit 2 ;;
esac

fail() {
  echo "make-sysroot.sh ($arch): $*" >&2
  exit 1
}

# What the suites run: the JDK, and the C++ runtime of the test programs built for the target;
# what the build links that the cross compiler's own folder lacks: libsocketcan.
packages=(openjdk-17-jdk-headless libc-bin libstdc++6 libgcc-s1 libsocketcan-dev)

base=$cache/$arch
root=$base/root
state=$base/apt
stamp=$root/.velmora-sysroot
mkdir -p "$base" || fail "cannot create $base; run as root or name a writable cache folder"
exec 8>"$base/.lock"
flock 8
if [ -f "$stamp" ] && [ "$(head -1 "$stamp")" = "${packages[*]}" ]; then
  exit 0
fi

rm -rf "$root" "$state" "$base/dpkg"
mkdir -p "$state"/{etc/apt.conf.d,etc/preferences.d,etc/sources.list.d,lists/partial,cache/archives/partial,log} "$root"
: >"$state/status"
cat >"$state/etc/sources.list" <<EOF
deb [arch=$arch] http://deb.debian.org/debian bookworm main
deb [arch=$arch] http://deb.debian.org/debian bookworm-updates main
deb [arch=$arch] http://deb.debian.org/debian-security bookworm-security main
EOF
# Read before /etc/apt/apt.conf.d, so the empty Parts folders keep the machine's settings and
# hooks out; the empty status file makes apt fetch every dependency.
cat >"$state/apt.conf" <<EOF
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Sandbox::User "root";
Dir::Etc "$state/etc";
Dir::Etc::Parts "$state/etc/apt.conf.d";
Dir::Etc::PreferencesParts "$state/etc/preferences.d";
Dir::Etc::SourceParts "$state/etc/sources.list.d";
Dir::Etc::SourceList "$state/etc/sources.list";
Dir::Etc::TrustedParts "/etc/apt/trusted.gpg.d";
Dir::State "$state";
Dir::State::Lists "$state/lists";
Dir::State::Status "$state/status";
Dir::Cache "$state/cache";
Dir::Log "$state/log";
Debug::NoLocking "true";
EOF
export APT_CONFIG=$state/apt.conf

apt-get update -qq >"$state/log/update.log" 2>&1 ||
  fail "apt-get update failed (see $state/log/update.log); check the network to deb.debian.org"
apt-get install -y -qq --download-only --no-install-recommends "${packages[@]}" \
  >"$state/log/download.log" 2>&1 ||
  fail "downloading ${packages[*]} failed (see $state/log/download.log)"

# Besides the files, a dpkg database of the sysroot (<cache>/<arch>/dpkg) for dpkg-shlibdeps,
# which computes a package's dependencies from the symbols files of the libraries it links: each
# package is recorded as installed, its files listed under their paths in the sysroot.
admindir=$base/dpkg
rm -rf "$admindir"
mkdir -p "$admindir/info" "$admindir/updates"
: >"$admindir/status"
echo 1 >"$admindir/info/format"  # file names with :<arch> for Multi-Arch: same packages
for deb in "$state"/cache/archives/*.deb; do
  dpkg-deb -x "$deb" "$root" || fail "cannot unpack $deb"
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -f "$deb" Package Version Architecture Multi-Arch Source Maintainer Description \
    >>"$admindir/status"
  printf 'Status: install ok installed\n\n' >>"$admindir/status"
  name=$package:$arch
  dpkg-deb -f "$deb" Multi-Arch | grep -qx same || name=$package
  control=$(mktemp -d)
  dpkg-deb -e "$deb" "$control"
  for file in symbols shlibs; do
    [ -f "$control/$file" ] && cp "$control/$file" "$admindir/info/$name.$file"
  done
  rm -rf "$control"
  # Listed as unpacked and as found after the usr-merge below.
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' |
    sed -e "s#^#$root#" -e "p" -e "s#^$root/\(bin\|sbin\|lib\)/#$root/usr/\1/#" |
    sort -u >"$admindir/info/$name.list"
done

# The packages are not usr-merged: merge them, or the emulated loader misses /lib/<triplet>/...
# in the sysroot and takes the machine's own copy.
for dir in bin sbin lib lib32 lib64 libx32; do
  if [ -d "$root/$dir" ] && [ ! -L "$root/$dir" ]; then
    mkdir -p "$root/usr/$dir"
    cp -a "$root/$dir/." "$root/usr/$dir/"
    rm -rf "${root:?}/$dir"
    ln -s "usr/$dir" "$root/$dir"
  fi
done
# An empty cache keeps the machine's /etc/ld.so.cache out.
mkdir -p "$root/etc"
: >"$root/etc/ld.so.cache"
# Absolute links (e.g. the JDK's conf/security/java.security into /etc/java-17-openjdk) would
# resolve against the machine's /: point them into the sysroot.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case "$target" in
    /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link" ;;
  esac
done < <(find "$root" -type l -print0)

java=$(find "$root/usr/lib/jvm" -path '*/bin/java' -type f 2>/dev/null | head -1)
[ -n "$java" ] || fail "no java in $root/usr/lib/jvm after unpacking; see $state/log/download.log"
{
  echo "${packages[*]}"
  ls "$state"/cache/archives/*.deb | xargs -n1 basename
} >"$stamp"
rm -f "$state"/cache/archives/*.deb
echo "make-sysroot.sh ($arch): $(($(wc -l <"$stamp") - 1)) packages unpacked into $root"
