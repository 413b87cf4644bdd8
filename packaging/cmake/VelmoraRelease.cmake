# VELMORA_RELEASE=ON (scripts/release.sh): what makes a tree's binaries fit to ship. Debian's
# hardening (fortified libc calls, stack protector, read-only relocations bound at load time), and
# no trace of where the tree was built: the source and build folders are mapped to fixed names in
# debug information and __FILE__, so two builds of one commit in different folders give the same
# bytes (with SOURCE_DATE_EPOCH for every time stamp, see NormalizeStaging.cmake).
include_guard(GLOBAL)
option(VELMORA_RELEASE "Build the binaries to ship: hardened, no build paths in them" OFF)
if(NOT VELMORA_RELEASE)
  return()
endif()

add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/usr/src/velmora-java
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=/usr/src/velmora-java/build
                    -fstack-protector-strong)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()
if(NOT WIN32)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
