#!/usr/bin/env bash
# Starts or stops one wineserver, with wine's own background programs, that serves a wine prefix
# for as long as its tests run.
# Usage: wineserver-for-prefix.sh start win32|win64 PREFIX
#        wineserver-for-prefix.sh stop PREFIX
#
# Left to itself, wine starts its server through Debian's wrapper with no persistence (-p0): the
# moment the last program of a prefix ends, the server shuts down and closes its socket. A program
# that starts in that moment, as the next test's often does, is cut off before it runs ("wine
# client error:0: recvmsg: Connection reset by peer"). A server started here stays until `stop`,
# so programs may come and go. Its background programs (services.exe, explorer.exe, ...) are
# started here too, by wineboot with our output to a file: started by a test's program, they
# would hold the test's output open for good and CTest would wait for it.
# `start` first stops a server left by an earlier run; a run killed before `stop` leaves one idle
# wineserver until the next `start` or `stop`.
# Exit: 0 done (also when wine is missing or cannot run 32-bit programs: the tests then say so),
# 2 usage, 1 failed.
set -euo pipefail

usage="usage: wineserver-for-prefix.sh start win32|win64 PREFIX | stop PREFIX"
case "$*" in
  "start win32 "* | "start win64 "*) [ $# -eq 3 ] || { echo "$usage" >&2; exit 2; } ;;
  "stop "*) [ $# -eq 2 ] || { echo "$usage" >&2; exit 2; } ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
action=$1
export WINEPREFIX
WINEPREFIX=$(realpath -m "${!#}")  # wine wants it absolute

# The 64-bit server serves 32-bit programs too; Debian's own wrapper prefers it the same way.
server=
for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32 \
                 /usr/lib/x86_64-linux-gnu/wine/wineserver /usr/lib/i386-linux-gnu/wine/wineserver; do
  if [ -x "$candidate" ]; then
    server=$candidate
    break
  fi
done
if [ -z "$server" ]; then
  echo "wineserver-for-prefix.sh: no wineserver here, so nothing to $action for $WINEPREFIX;" \
       "the wine tests will say what to install" >&2
  exit 0
fi

# A server is found by its prefix folder: without the folder there is none to stop.
if [ -d "$WINEPREFIX" ]; then
  "$server" -k 2>/dev/null || true  # fails when none runs
  "$server" -w 2>/dev/null || true  # waits until it is gone
fi
[ "$action" = stop ] && exit 0

mkdir -p "$WINEPREFIX"
# The server gives an empty prefix its architecture.
export WINEARCH=$2
# The server lives on in the background: it must not hold our caller's output open (CTest would
# wait for it), so what it says goes to a file, shown only when it fails to start.
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT
if ! "$server" -p </dev/null >"$messages" 2>&1; then
  cat "$messages" >&2
  echo "wineserver-for-prefix.sh: could not start $server for $WINEPREFIX;" \
       "see the message above, and stop any wine program still using that prefix" >&2
  exit 1
fi
# Starts wine's background programs; in an empty folder, makes the prefix first (10 to 20 s).
status=0
"$(dirname "$0")/run-under-wine.sh" "$2" "$WINEPREFIX" wineboot </dev/null >"$messages" 2>&1 ||
  status=$?
case $status in
  0 | 77) ;;  # 77: no 32-bit programs here; the tests say skipped
  *)
    cat "$messages" >&2
    echo "wineserver-for-prefix.sh: wineboot failed in $WINEPREFIX (exit $status); see above," \
         "or remove that folder so that the next run makes the prefix afresh" >&2
    "$server" -k 2>/dev/null || true
    exit 1
    ;;
esac
