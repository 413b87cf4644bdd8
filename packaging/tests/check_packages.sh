#!/usr/bin/env bash
# The packages of this build tree, made by CPack into a temporary folder:
# - the .deb: lintian (no error; every warning and experimental tag named in docs/packaging.md),
#   its file list against deb-contents.txt, its Depends against what dpkg-shlibdeps finds its
#   binaries need (and no package for libcanlib.so.1), unpacked with dpkg-deb -x and run there;
# - the .tar.gz: the same tree as the .deb's /usr, unpacked and run from there.
# Usage: check_packages.sh BUILD_DIR SOURCE_DIR SYSTEM_CANLIB_DOUBLE_DIR JDK_BIN EXPECTED_CONTENTS
#        LIBDIR [ARCH SYSROOT_FOLDER]
# A Linux cross tree's packages name their architecture and the folder of its sysroot
# (cross/make-sysroot.sh): dependencies are then computed against that sysroot, and the tool runs
# on the JVM that VELMORA_JAVA names (the target's, under qemu-user: cross/). The README's user
# program needs the system-CANlib double built for the build machine, so it runs for a host tree
# only.
set -u
build_dir=$1 source_dir=$2 system_canlib_double_dir=$3 jdk_bin=$4 expected_contents=$5
libdir=$6
arch=${7:-} sysroot=${8:-}
readme=$source_dir/README.md
. "$(dirname "$0")/release_checks.sh"

shlibdeps=(dpkg-shlibdeps)
if [ -n "$arch" ]; then
  shlibdeps=("$source_dir/cross/dpkg-shlibdeps-in-sysroot.sh" "$arch" "$sysroot")
fi

for tool in lintian dpkg-deb dpkg-shlibdeps fakeroot; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: no $tool; install the packaging tools with: bash scripts/install-deps.sh test"
    exit 77
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmora-packages.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$tmp/packages" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  exit 1
fi
deb=$(find "$tmp/packages" -maxdepth 1 -name '*.deb')
tgz=$(find "$tmp/packages" -maxdepth 1 -name '*.tar.gz')
if [ ! -f "$deb" ] || [ ! -f "$tgz" ]; then
  echo "FAIL: CPack made no single .deb and .tar.gz: $(ls "$tmp/packages")"
  exit 1
fi
echo "packages: $(cd "$tmp/packages" && ls -l --time-style=+ ./*.deb ./*.tar.gz | awk '{print $NF, $5}')"

# ---- lintian -----------------------------------------------------------------------------------
lintian --pedantic --display-info --display-experimental "$deb" >"$tmp/lintian.txt" 2>&1
sed 's/^/  lintian: /' "$tmp/lintian.txt" | grep -v 'running with root privileges'
if grep -q '^E: ' "$tmp/lintian.txt"; then
  fail "lintian reports errors"
fi
while read -r tag; do
  grep -q "\`$tag\`" "$source_dir/docs/packaging.md" ||
    fail "lintian warning or experimental tag $tag has no reason in docs/packaging.md"
done < <(sed -n 's/^[WX]: [^:]*: \([a-z0-9-]*\).*/\1/p' "$tmp/lintian.txt" | sort -u)

# ---- file list ---------------------------------------------------------------------------------
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||; s|/$||' | grep -v '^$' | sort >"$tmp/contents"
sed -e '/^#/d' -e "s|@LIBDIR@|$libdir|" "$expected_contents" | sort >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/contents" || fail "the .deb's files differ from $expected_contents"

# ---- dependencies ------------------------------------------------------------------------------
# Unpacked where dpkg-shlibdeps expects a package being built (debian/<package>/, beside
# debian/control), as dh_shlibdeps runs it: a library it finds in there, such as our own
# libcanlib.so.1 in its private folder (-l), belongs to the package itself and needs no Depends.
# Kvaser's CANlib is no Debian package, so no Depends can name it.
root=$tmp/shlibs/debian/velmora-java
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
depends=$(dpkg-deb -f "$deb" Depends)
printf 'Source: velmora-java\n\nPackage: velmora-java\nArchitecture: any\n' \
  >"$tmp/shlibs/debian/control"
mapfile -t binaries < <(cd "$tmp/shlibs" && find debian/velmora-java -type f -name '*.so*')
(cd "$tmp/shlibs" && "${shlibdeps[@]}" "-l/usr/$libdir/velmora/virtual" -O "${binaries[@]}" \
  2>"$tmp/shlibdeps.err") >"$tmp/shlibdeps.out"
shlib_depends=$(sed -n 's/^shlibs:Depends=//p' "$tmp/shlibdeps.out")
if [ -z "$shlib_depends" ]; then
  fail "dpkg-shlibdeps found nothing: $(cat "$tmp/shlibdeps.err")"
fi
# The launcher's class path: each jar is in the package or comes from a package in Depends.
class_path=$(sed -n 's/^class_path="\(.*\)"$/\1/p' "$root/usr/bin/velmora-can")
needed_packages=()
third_party_jars=()
IFS=: read -r -a jars <<<"${class_path//\$here/\/usr\/bin}"
for jar in "${jars[@]}"; do
  jar=$(realpath -m -s "$jar")
  if [ -e "$root$jar" ]; then
    continue
  fi
  owner=$(dpkg-query -S "$(realpath "$jar" 2>/dev/null || echo "$jar")" 2>/dev/null | sed 's/:.*//')
  if [ -z "$owner" ]; then
    fail "the launcher's $jar is neither in the package nor in any Debian package"
  else
    needed_packages+=("$owner")
    third_party_jars+=("./share/java/${jar##*/}")
  fi
done
# Depends, entry by entry: what dpkg-shlibdeps found, the Java runtime, and the packages of the
# third-party jars, and the font that plot draws its text with; nothing more, nothing less, and
# nothing for a CANlib.
java_runtime="default-jre-headless (>= 2:1.17) | java17-runtime-headless"
plot_font="fonts-dejavu-core"
mapfile -t declared < <(sed 's/, /\n/g' <<<"$depends")
mapfile -t wanted < <(printf '%s\n' "$java_runtime" "$plot_font"; sed 's/, /\n/g' <<<"$shlib_depends")
for entry in "${declared[@]}"; do
  name=${entry%% *}
  if ! printf '%s\n' "${wanted[@]}" | grep -qxF -- "$entry" &&
    ! printf '%s\n' "${needed_packages[@]}" | grep -qxF -- "$name"; then
    fail "Depends has '$entry', which no binary or jar of the package needs"
  fi
done
for entry in "${wanted[@]}"; do
  printf '%s\n' "${declared[@]}" | grep -qxF -- "$entry" || fail "Depends lacks '$entry'"
done
for package in "${needed_packages[@]}"; do
  printf '%s\n' "${declared[@]}" | grep -q "^$package " ||
    fail "Depends lacks $package, whose jar the launcher runs"
done
if ! readelf -d "$root/usr/$libdir/jni/libVelmoraJava.so" | grep -q 'NEEDED.*\[libcanlib.so.1\]'; then
  fail "libVelmoraJava.so does not need libcanlib.so.1"
fi
if grep -qi canlib <<<"$depends"; then
  fail "Depends names a CANlib package, which Debian does not have: $depends"
fi
echo "Depends: $depends"

# ---- unpacked and run --------------------------------------------------------------------------
check_tree_is_clean "$root"
# Run as installed: the packages in Depends provide the third-party jars in /usr/share/java.
for jar in "${third_party_jars[@]}"; do
  ln -s "/usr/share/java/${jar##*/}" "$root/usr/share/java/${jar##*/}"
done
check_tool "$root/usr"
[ -n "$arch" ] || check_user_program "$root/usr"

# ---- the .tar.gz -------------------------------------------------------------------------------
mkdir "$tmp/unpacked"
tar -xzf "$tgz" -C "$tmp/unpacked"
top=$(find "$tmp/unpacked" -mindepth 1 -maxdepth 1)
if [ "$(basename "$tgz" .tar.gz)" != "$(basename "$top")" ]; then
  fail "the .tar.gz holds $(basename "$top"), not one folder named as the archive"
fi
# The .deb's tree, plus the third-party jars and their notices that the .deb depends on instead.
tree_without_third_party() {
  (cd "$1" && find . | grep -v '^\./share/doc/velmora-java/third-party' |
    grep -vxF "${third_party_jars[@]/#/-e}" | sort)
}
diff <(tree_without_third_party "$root/usr") <(tree_without_third_party "$top") ||
  fail "the .tar.gz's tree differs from the .deb's /usr"
for package in "${needed_packages[@]}"; do
  [ -f "$top/share/doc/velmora-java/third-party/$package.copyright" ] ||
    fail "the .tar.gz carries a jar of $package without its notice"
done
check_tree_is_clean "$top"
check_tool "$top"
[ -n "$arch" ] || check_user_program "$top"

[ "$failed" -eq 0 ] && echo "ok: .deb and .tar.gz checked"
exit "$failed"
