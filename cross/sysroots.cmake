# Where cross/make-sysroot.sh keeps the sysroots, one folder per Debian architecture; the host
# build hands it on to the cross trees.
set(VELMORA_SYSROOTS /var/cache/velmora-sysroots CACHE PATH
    "Folder of the sysroots made by cross/make-sysroot.sh (one per Debian architecture)")

# velmora_sysroot_has_libsocketcan(<Debian arch> <result>): whether that sysroot carries the
# libsocketcan that the SocketCAN CANlib links, so that its cross tree builds that CANlib.
function(velmora_sysroot_has_libsocketcan arch result)
  file(GLOB pc_file ${VELMORA_SYSROOTS}/${arch}/root/usr/lib/*/pkgconfig/libsocketcan.pc)
  if(pc_file)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
