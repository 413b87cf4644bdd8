# Where cross/make-sysroot.sh keeps the sysroots, one folder per Debian architecture; the host
# build hands it on to the cross trees.
set(VELMORA_SYSROOTS /var/cache/velmora-sysroots CACHE PATH
    "Folder of the sysroots made by cross/make-sysroot.sh (one per Debian architecture)")
