#!/bin/busybox sh
# The VM's init: loads the modules, mounts the host's folders (9p) into a tmpfs root with the same
# paths as on the host, runs the suite there and powers off. QEMU's exit status does not carry the
# guest's, so the suite's status goes into the shared work folder.
/bin/busybox mkdir -p /proc /sys /dev /sbin /usr/bin /usr/sbin
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

for arg in $(cat /proc/cmdline); do
  case "$arg" in
    velmora.mounts=*) mounts=${arg#velmora.mounts=} ;;
    velmora.work=*) work=${arg#velmora.work=} ;;
  esac
done

for module in $(cat /modules/load-order); do
  insmod "/modules/$module" || echo "init: insmod $module failed"
done

root=/newroot
mkdir -p $root
mount -t tmpfs -o size=512m tmpfs $root
# The guest's own /tmp and /run first: the host's folders below may lie under them (a source tree
# in /tmp), and a tmpfs mounted later would hide them.
mkdir -p $root/tmp $root/run
mount -t tmpfs tmpfs $root/tmp
mount -t tmpfs tmpfs $root/run
mount_9p() {  # tag path [ro]
  mkdir -p "$root$2"
  mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,cache=loose${3:+,$3}" "$1" "$root$2"
}
for share in $(echo "$mounts" | tr ',' ' '); do
  mount_9p "${share%%:*}" "${share#*:}" ro
done
mount_9p work "$work"
# Debian 12 has merged /usr: the top-level program folders are links into it.
for dir in bin sbin lib lib64; do ln -s "usr/$dir" "$root/$dir"; done
mkdir -p $root/proc $root/sys $root/dev $root/root
mount --bind /proc $root/proc
mount --bind /sys $root/sys
mount --bind /dev $root/dev
mkdir -p $root/dev/shm $root/dev/pts
mount -t tmpfs tmpfs $root/dev/shm
mount -t devpts devpts $root/dev/pts

. "$root$work/suite.env"
chroot $root /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
  /bin/bash "$VELMORA_SOURCE_DIR/socketcan-canlib/tests/vm/guest_suite.sh" "$work" \
  >"$root$work/guest.log" 2>&1
echo $? >"$root$work/status"
sync
poweroff -f
