# Cross build for 32-bit x86 Linux with Debian's cross compiler (package g++-i686-linux-gnu), not
# with -m32, whose multilib packages conflict with Debian's other cross compilers.
#   cmake -S . -B build-i386 --toolchain cross/i386-linux-gnu.cmake
# The programs it makes run natively where the kernel runs 32-bit programs, and under qemu-i386
# (scripts/enable-i386-emulation.sh) where it refuses them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# Libraries and headers of the target come from its multiarch folders only; programs (cmake's own
# helpers, java) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
