# Which natives go into the jars of java/natives-jar/ (included by its CMakeLists.txt in a host
# tree): the host's, and each cross build's that is configured. Sets
#   velmora_product_natives, velmora_testsupport_natives   <platform>/<path>=<file> entries
#   velmora_natives_dependencies                            the targets that make those files
#   velmora_natives_platforms, velmora_testsupport_platforms
# Platform folder names: <os>-<arch> as the loader (NativePlatform) derives them from the JVM.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(velmora_host_platform linux-x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(velmora_host_platform linux-aarch64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(velmora_host_platform linux-arm)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(velmora_host_platform linux-x86)
else()
  message(FATAL_ERROR "natives jar: no platform folder name for ${CMAKE_SYSTEM_PROCESSOR}; add "
                      "one here and in NativePlatform.java")
endif()
# <entry>=<file> pairs; the entry is <platform>/<path> under the jar's natives folder.
set(velmora_product_natives
    "${velmora_host_platform}/libVelmoraJava.so=$<TARGET_FILE:VelmoraJava>"
    "${velmora_host_platform}/virtual/libcanlib.so.1=$<TARGET_FILE:virtual_canlib>")
set(velmora_testsupport_natives
    "${velmora_host_platform}/libVirtualCanlibJava.so=$<TARGET_FILE:VirtualCanlibJava>")
set(velmora_natives_dependencies VelmoraJava virtual_canlib VirtualCanlibJava)
# Linux: the SocketCAN CANlib too (velmora.canlib=socketcan).
if(TARGET socketcan_canlib)
  list(APPEND velmora_product_natives
       "${velmora_host_platform}/socketcan/libcanlib.so.1=$<TARGET_FILE:socketcan_canlib>")
  list(APPEND velmora_natives_dependencies socketcan_canlib)
endif()
set(velmora_natives_platforms ${velmora_host_platform})
set(velmora_testsupport_platforms ${velmora_host_platform})

# Each cross build's natives, when that build is configured: the ExternalProject <target> makes
# <library>, the virtual CANlib <canlib> and the test support's <testsupport> (paths under the
# build tree) for <platform>.
macro(velmora_cross_natives target platform library canlib testsupport missing)
  if(TARGET ${target})
    get_filename_component(library_name ${library} NAME)
    get_filename_component(canlib_name ${canlib} NAME)
    get_filename_component(testsupport_name ${testsupport} NAME)
    list(APPEND velmora_product_natives
         "${platform}/${library_name}=${PROJECT_BINARY_DIR}/${library}"
         "${platform}/virtual/${canlib_name}=${PROJECT_BINARY_DIR}/${canlib}")
    list(APPEND velmora_testsupport_natives
         "${platform}/${testsupport_name}=${PROJECT_BINARY_DIR}/${testsupport}")
    list(APPEND velmora_natives_dependencies ${target})
    list(APPEND velmora_natives_platforms ${platform})
    list(APPEND velmora_testsupport_platforms ${platform})
  else()
    message(WARNING "natives jar: ${platform} is left out of velmora-${velmora_version}.jar, "
                    "because its cross build is not configured (${missing}); install it with: "
                    "bash scripts/install-deps.sh test")
  endif()
endmacro()
# The Windows DLLs from the cross builds of windows/ (<build>/windows/<arch>/bin).
velmora_cross_natives(windows-i686 windows-x86 windows/i686/bin/VelmoraJava.dll
  windows/i686/bin/canlib32.dll windows/i686/bin/VirtualCanlibJava.dll "mingw-w64 missing")
velmora_cross_natives(windows-x86_64 windows-x86_64 windows/x86_64/bin/VelmoraJava.dll
  windows/x86_64/bin/canlib32.dll windows/x86_64/bin/VirtualCanlibJava.dll "mingw-w64 missing")
# The Linux ones from the cross builds of cross/ (<build>/cross/<Debian arch>).
set(velmora_linux_arches arm64 armhf i386)
set(velmora_linux_platforms linux-aarch64 linux-arm linux-x86)
foreach(arch platform IN ZIP_LISTS velmora_linux_arches velmora_linux_platforms)
  velmora_cross_natives(linux-${arch} ${platform} cross/${arch}/native/libVelmoraJava.so
    cross/${arch}/virtual-canlib/libcanlib.so.1 cross/${arch}/java/testsupport/libVirtualCanlibJava.so
    "its cross compiler missing")
  if(NOT TARGET linux-${arch})
    continue()
  endif()
  # A Linux tree also builds the SocketCAN CANlib where its sysroot has libsocketcan.
  velmora_sysroot_has_libsocketcan(${arch} has_libsocketcan)
  if(has_libsocketcan)
    list(APPEND velmora_product_natives
         "${platform}/socketcan/libcanlib.so.1=${PROJECT_BINARY_DIR}/cross/${arch}/socketcan-canlib/libcanlib.so.1")
  endif()
endforeach()
message(STATUS "natives jar: velmora-${velmora_version}.jar carries ${velmora_natives_platforms}; "
               "the test-support jar carries ${velmora_testsupport_platforms}")

