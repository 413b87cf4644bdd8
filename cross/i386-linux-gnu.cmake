# Cross build for 32-bit x86 Linux with Debian's cross compiler (package g++-i686-linux-gnu), not
# with -m32, whose multilib packages conflict with Debian's other cross compilers.
#   cmake -S . -B build-i386 --toolchain cross/i386-linux-gnu.cmake
# The programs it makes run natively where the kernel runs 32-bit programs, and under qemu-i386
# where it refuses them.
set(velmora_cross_processor i686)
set(velmora_cross_compiler i686-linux-gnu)
set(velmora_cross_multiarch i386-linux-gnu)
set(velmora_cross_debian_arch i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-toolchain.cmake)
