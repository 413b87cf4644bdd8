#!/bin/sh
# Prints the third-party notices of a Windows zip: for each file given (a library linked into the
# DLLs, a jar of the tool), the copyright file of the Debian package it comes from, once per
# package; then the full text of each licence those files leave to /usr/share/common-licenses,
# which a Windows machine does not have (the LGPL, for one, must come with the jars it covers).
# Usage: third-party-notices.sh FILE...
set -eu

cat <<'HEADER'
Third-party notices
===================

VelmoraJava.dll and canlib32.dll link in parts of the mingw-w64 runtime (including winpthreads)
and of GCC's runtime libraries (libgcc, libstdc++, under the GCC Runtime Library Exception). The
tool's jars other than velmora*.jar come from other projects. Their copyright and licence texts
follow, as the Debian packages they were built from record them.
HEADER

packages=
copyrights=
for file in "$@"; do
  package=$(dpkg-query -S "$file" 2>/dev/null | head -n1 | cut -d: -f1) || true
  if [ -z "$package" ]; then
    echo "third-party-notices.sh: no Debian package owns $file, so its notice is unknown;" \
      "take the file from a Debian package or add its notice by hand" >&2
    exit 1
  fi
  case " $packages " in *" $package "*) continue ;; esac
  packages="$packages $package"
  copyright=/usr/share/doc/$package/copyright
  if [ ! -f "$copyright" ]; then
    echo "third-party-notices.sh: $copyright is missing (package $package, for $file)" >&2
    exit 1
  fi
  copyrights="$copyrights $copyright"
  printf '\n\n==== %s (Debian package %s) ====\n\n' "$(basename "$file")" "$package"
  cat "$copyright"
done

# shellcheck disable=SC2086  # a list of paths without blanks
# The loop's exit status is the pipeline's, so set -e stops the script where a text is missing.
grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' $copyrights | sort -u |
  while read -r licence; do
    if [ ! -f "$licence" ]; then
      echo "third-party-notices.sh: $licence, which a notice refers to, is missing" \
        "(Debian: base-files)" >&2
      exit 1
    fi
    printf '\n\n==== %s (the text that the notices above refer to as %s) ====\n\n' \
      "$(basename "$licence")" "$licence"
    cat "$licence"
  done
