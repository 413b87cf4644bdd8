# Linux on Debian's armhf with its cross compiler (g++-arm-linux-gnueabihf):
#   cmake -S . -B build-armhf --toolchain cross/arm-linux-gnueabihf.cmake
set(velmora_cross_processor armv7l)
set(velmora_cross_compiler arm-linux-gnueabihf)
set(velmora_cross_multiarch arm-linux-gnueabihf)
set(velmora_cross_debian_arch armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-toolchain.cmake)
