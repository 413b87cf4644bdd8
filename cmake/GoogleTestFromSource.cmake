# Cross builds compile GoogleTest for their target from Debian's sources (package googletest,
# /usr/src/googletest): the build machine's libgtest is for the build machine only. Defines the
# targets GTest::gtest and GTest::gtest_main, as find_package(GTest) does in a host build.
include_guard(GLOBAL)

if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The programs are run by the host build (under wine or qemu-user), never here: test discovery
# waits for a ctest run in this tree instead of running each program after it is linked.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
