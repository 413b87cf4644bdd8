# Linux on Debian's arm64 with its cross compiler (g++-aarch64-linux-gnu):
#   cmake -S . -B build-arm64 --toolchain cross/aarch64-linux-gnu.cmake
set(velmora_cross_processor aarch64)
set(velmora_cross_compiler aarch64-linux-gnu)
set(velmora_cross_multiarch aarch64-linux-gnu)
set(velmora_cross_debian_arch arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-toolchain.cmake)
