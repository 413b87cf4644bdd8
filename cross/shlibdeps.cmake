# Included by packaging/ in a Linux cross tree: CPack's dpkg-shlibdeps computes the package's
# Depends against the architecture's own sysroot (cross/dpkg-shlibdeps-in-sysroot.sh); the build
# machine's dpkg knows no library of another architecture. Needs velmora_deb_architecture.
include(${CMAKE_CURRENT_LIST_DIR}/sysroots.cmake)
set(CPACK_VELMORA_SHLIBDEPS ${CMAKE_CURRENT_LIST_DIR}/dpkg-shlibdeps-in-sysroot.sh
    ${velmora_deb_architecture} ${VELMORA_SYSROOTS}/${velmora_deb_architecture})
