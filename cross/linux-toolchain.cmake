# Shared part of the Linux cross toolchain files (Debian's cross compilers). Each file sets
#   velmora_cross_processor  CMAKE_SYSTEM_PROCESSOR (aarch64, armv7l, i686)
#   velmora_cross_compiler   the compiler prefix (aarch64-linux-gnu, ..., i686-linux-gnu)
#   velmora_cross_multiarch  Debian's multiarch folder (i386-linux-gnu for i686)
#   velmora_cross_debian_arch Debian's name of the architecture (arm64, armhf, i386)
# and includes this file.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${velmora_cross_processor})

set(CMAKE_C_COMPILER ${velmora_cross_compiler}-gcc)
set(CMAKE_CXX_COMPILER ${velmora_cross_compiler}-g++)
# The cross binutils, so that nothing reads a foreign object with the build machine's tools.
set(VELMORA_CROSS_NM ${velmora_cross_compiler}-nm)
set(VELMORA_CROSS_READELF ${velmora_cross_compiler}-readelf)

# GNUInstallDirs then installs libraries into lib/<multiarch>, as Debian packages want them.
set(CMAKE_LIBRARY_ARCHITECTURE ${velmora_cross_multiarch})

# Libraries and headers come from the cross compiler's own folder (libc6-dev-<arch>-cross),
# programs (javac, cmake) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${velmora_cross_compiler})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# jni.h and linux/jni_md.h: the target JDKs' are byte-identical to the build machine's.
if(NOT VELMORA_JNI_INCLUDE_DIRS)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/HostJdkInclude.cmake)
  velmora_host_jdk_include(velmora_host_jdk_include)
  set(VELMORA_JNI_INCLUDE_DIRS ${velmora_host_jdk_include} ${velmora_host_jdk_include}/linux)
endif()

# Libraries that no cross package of Debian's provides (libsocketcan) come from the
# architecture's sysroot (cross/make-sysroot.sh), where there is one. pkg-config answers for that
# sysroot only: the build machine's .pc files name its own libraries.
if(NOT VELMORA_SYSROOTS)
  include(${CMAKE_CURRENT_LIST_DIR}/sysroots.cmake)
endif()
set(velmora_cross_sysroot ${VELMORA_SYSROOTS}/${velmora_cross_debian_arch}/root)
list(APPEND CMAKE_FIND_ROOT_PATH ${velmora_cross_sysroot})
set(ENV{PKG_CONFIG_LIBDIR} ${velmora_cross_sysroot}/usr/lib/${velmora_cross_multiarch}/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${velmora_cross_sysroot})
