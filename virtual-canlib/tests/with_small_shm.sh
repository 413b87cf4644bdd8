#!/usr/bin/env bash
# Runs a command with a /dev/shm of its own: a fresh tmpfs of SIZE in a private mount namespace,
# so that a test can fill it up without touching the machine's /dev/shm.
# Usage: with_small_shm.sh SIZE COMMAND [ARG...]   (SIZE as mount takes it, e.g. 1m)
# Needs root and mount namespaces; where they are missing it exits 77 (skipped) and says why.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: with_small_shm.sh SIZE COMMAND [ARG...]" >&2
  exit 2
fi
size=$1
shift

if [ "${VCAN_SMALL_SHM_INSIDE:-}" != 1 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "skipped: mounting a small /dev/shm in a mount namespace needs root (this is uid $(id -u))"
    exit 77
  fi
  if ! command -v unshare >/dev/null; then
    echo "skipped: no unshare here (Debian package util-linux)"
    exit 77
  fi
  if ! probe=$(unshare --mount --propagation private \
      sh -c "mount -t tmpfs -o size=$size tmpfs /dev/shm" 2>&1); then
    echo "skipped: cannot mount a tmpfs on /dev/shm in a new mount namespace here: $probe"
    exit 77
  fi
  VCAN_SMALL_SHM_INSIDE=1 exec unshare --mount --propagation private bash "$0" "$size" "$@"
fi

# Inside the namespace: whatever this mounts goes with the namespace when the command ends.
unset VCAN_SMALL_SHM_INSIDE
mount -t tmpfs -o "size=$size,mode=1777" tmpfs /dev/shm
exec "$@"
