# Host side of the Linux cross builds. For each architecture whose cross compiler is installed,
# builds this project as an ExternalProject (<build>/cross/<arch>: libVelmoraJava.so, the virtual
# libcanlib.so.1, the test support library and the native test programs) and registers with CTest
# the library checks and the suites under qemu-user, on Debian 12's JVM for that architecture from
# a sysroot (cross/make-sysroot.sh). Labels: linux-<arch> for each architecture, cross-linux for all.
include(ExternalProject)
if(VELMORA_BUILD_JAVA)
  include(${PROJECT_SOURCE_DIR}/java/cmake/VelmoraJUnit.cmake)  # the JUnit runner
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/sysroots.cmake)
set(velmora_cross_install_hint
    "install the cross compilers, qemu-user and the sysroots with: bash scripts/install-deps.sh test")

# A test that says skipped, with the reason, so that a machine without the tools never passes.
function(velmora_cross_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"SKIPPED: $1\" >&2; exit 77" sh "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# `java` on PATH as the target's JVM (cross/target-java.sh), for scripts written for a user's PATH.
set(target_java_bin ${CMAKE_CURRENT_BINARY_DIR}/target-java-bin)
file(MAKE_DIRECTORY ${target_java_bin})
file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/target-java.sh ${target_java_bin}/java SYMBOLIC)

# velmora_cross_linux(<Debian arch> <toolchain file> <compiler prefix> <qemu>)
function(velmora_cross_linux arch toolchain compiler qemu)
  set(labels cross-linux linux-${arch})
  find_program(VELMORA_${arch}_CROSS_CXX ${compiler}-g++)
  find_program(VELMORA_${arch}_CROSS_NM ${compiler}-nm)
  find_program(VELMORA_${arch}_CROSS_READELF ${compiler}-readelf)
  if(NOT VELMORA_${arch}_CROSS_CXX OR NOT VELMORA_${arch}_CROSS_NM
     OR NOT VELMORA_${arch}_CROSS_READELF)
    message(WARNING "Linux ${arch}: ${compiler}-g++ not found, so the ${arch} build is skipped; "
                    "${velmora_cross_install_hint}")
    velmora_cross_skipped_test(linux-${arch}-build
      "${compiler}-g++ was missing at configure time; ${velmora_cross_install_hint}, then configure again")
    set_tests_properties(linux-${arch}-build PROPERTIES LABELS "${labels}")
    return()
  endif()

  set(tree ${CMAKE_CURRENT_BINARY_DIR}/${arch})
  # The test support's Java side is the build machine's; its JNI library is built for the target.
  set(host_jar_args "")
  set(host_jar_target "")
  if(TARGET velmora)
    get_target_property(velmora_jar velmora JAR_FILE)
    set(host_jar_args "-DVELMORA_HOST_VELMORA_JAR:FILEPATH=${velmora_jar}")
    set(host_jar_target velmora)
  endif()
  ExternalProject_Add(linux-${arch}
    DEPENDS ${host_jar_target}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tree}
    CMAKE_ARGS --toolchain ${CMAKE_CURRENT_SOURCE_DIR}/${toolchain}
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DVELMORA_BUILD_TESTS=${VELMORA_BUILD_TESTS}
               -DVELMORA_BUILD_JAVA=${VELMORA_BUILD_JAVA}
               -DVELMORA_RELEASE=${VELMORA_RELEASE}
               -DVELMORA_SYSROOTS=${VELMORA_SYSROOTS}
    CMAKE_CACHE_ARGS
      "-DVELMORA_JNI_INCLUDE_DIRS:STRING=${JAVA_INCLUDE_PATH};${JAVA_INCLUDE_PATH2}"
      ${host_jar_args}
    INSTALL_COMMAND ""
    # The cross build tracks its own sources; let it decide on every host build.
    BUILD_ALWAYS ON)
  message(STATUS "Linux ${arch}: libVelmoraJava.so and libcanlib.so.1 will be built in ${tree}")

  set(library ${tree}/native/libVelmoraJava.so)
  set(canlib ${tree}/virtual-canlib/libcanlib.so.1)
  set(cross_tools NM=${VELMORA_${arch}_CROSS_NM} READELF=${VELMORA_${arch}_CROSS_READELF})
  add_test(NAME linux-${arch}-VelmoraJava-tables
           COMMAND bash ${PROJECT_SOURCE_DIR}/native/check_library.sh ${library})
  add_test(NAME linux-${arch}-canlib-exports
           COMMAND bash ${PROJECT_SOURCE_DIR}/virtual-canlib/tests/check_exports.sh ${canlib}
                   ${PROJECT_SOURCE_DIR}/canlib-api/canlib.h
                   ${PROJECT_SOURCE_DIR}/virtual-canlib/include/virtual_canlib_control.h)
  set_tests_properties(linux-${arch}-VelmoraJava-tables linux-${arch}-canlib-exports PROPERTIES
    ENVIRONMENT "${cross_tools}" LABELS "${labels}")

  # The suites under qemu-user, one emulated process each.
  set(run ${CMAKE_CURRENT_SOURCE_DIR}/run-under-qemu.sh ${qemu} ${VELMORA_SYSROOTS}/${arch}/root)
  set(suites "")
  if(VELMORA_BUILD_TESTS)
    add_test(NAME linux-${arch}-virtual-canlib-tests
             COMMAND ${run} ${tree}/virtual-canlib/tests/virtual_canlib_tests --gtest_brief=1)
    add_test(NAME linux-${arch}-virtual-canlib-uninitialized
             COMMAND ${run} ${tree}/virtual-canlib/tests/virtual_canlib_uninitialized_test)
    add_test(NAME linux-${arch}-virtual-canlib-cross-process
             COMMAND ${run} ${tree}/virtual-canlib/tests/virtual_canlib_cross_process_tests
                     --gtest_brief=1)
    add_test(NAME linux-${arch}-contract-tests
             COMMAND ${run} ${tree}/native/tests/velmora_contract_tests --gtest_brief=1)
    list(APPEND suites linux-${arch}-virtual-canlib-tests linux-${arch}-virtual-canlib-uninitialized
         linux-${arch}-virtual-canlib-cross-process linux-${arch}-contract-tests)
  endif()

  # The SocketCAN CANlib, where the sysroot carries the libsocketcan it links: its exports, and
  # what runs without a kernel CAN stack (frame mapping, channel list, no CAN stack) under
  # qemu-user. Its VM suite needs a kernel of the build machine's architecture.
  velmora_sysroot_has_libsocketcan(${arch} has_libsocketcan)
  if(has_libsocketcan)
    add_test(NAME linux-${arch}-socketcan-canlib-exports
             COMMAND bash ${PROJECT_SOURCE_DIR}/virtual-canlib/tests/check_exports.sh
                     ${tree}/socketcan-canlib/libcanlib.so.1 ${PROJECT_SOURCE_DIR}/canlib-api/canlib.h)
    set_tests_properties(linux-${arch}-socketcan-canlib-exports PROPERTIES
      ENVIRONMENT "${cross_tools}" LABELS "${labels};socketcan")
    if(VELMORA_BUILD_TESTS)
      add_test(NAME linux-${arch}-socketcan-canlib-host-tests
               COMMAND ${run} ${tree}/socketcan-canlib/tests/socketcan_canlib_tests --gtest_brief=1)
      list(APPEND suites linux-${arch}-socketcan-canlib-host-tests)
    endif()
  else()
    velmora_cross_skipped_test(linux-${arch}-socketcan-canlib
      "no libsocketcan in the ${arch} sysroot, so the ${arch} tree builds no SocketCAN CANlib; ${velmora_cross_install_hint}, then configure again")
    set_tests_properties(linux-${arch}-socketcan-canlib PROPERTIES LABELS "${labels};socketcan")
  endif()

  # The JUnit suite of java/ (the host's jars) on the target's JVM, under -Xcheck:jni, with the
  # libraries built for the target.
  if(TARGET velmora-junit AND TARGET VirtualCanlibJava)
    get_target_property(without_handle_field_jar velmora-without-handle-field JAR_FILE)
    string(JOIN ":" class_path $<TARGET_PROPERTY:velmora-junit,JAR_FILE>
           $<TARGET_PROPERTY:velmora,JAR_FILE> $<TARGET_PROPERTY:velmora-testsupport,JAR_FILE>)
    add_test(NAME linux-${arch}-junit
             COMMAND ${run} --host sh ${VELMORA_JUNIT_RUNNER}
                     ${CMAKE_CURRENT_SOURCE_DIR}/target-java.sh ${VELMORA_JUNIT_CONSOLE_JAR}
                     ${tree}/native:${tree}/java/testsupport ${class_path}
                     -Dvelmora.test.library=${library}
                     -Dvelmora.test.withoutHandleFieldJar=${without_handle_field_jar})
    # libVelmoraJava has no RUNPATH: the virtual CANlib is chosen as a user would choose it.
    set_tests_properties(linux-${arch}-junit PROPERTIES
      ENVIRONMENT LD_LIBRARY_PATH=${tree}/virtual-canlib)
    list(APPEND suites linux-${arch}-junit)
  endif()

  # A user's program through the released jar (java/natives-jar/), no java.library.path: the
  # README's example, compiled by the build machine's javac, run by the target's JVM.
  if(VELMORA_BUILD_JAVA AND NOT VELMORA_SANITIZE)
    set(natives_jar ${PROJECT_BINARY_DIR}/java/natives-jar/release/velmora-${PROJECT_VERSION}.jar)
    add_test(NAME linux-${arch}-natives-jar
      COMMAND ${run} --host env PATH=${target_java_bin}:$ENV{PATH}
              bash ${PROJECT_SOURCE_DIR}/java/natives-jar/tests/readme_example.sh
              ${PROJECT_SOURCE_DIR}/README.md hello ${natives_jar})
    list(APPEND suites linux-${arch}-natives-jar)
    if(has_libsocketcan)  # the sysroot's libsocketcan, asked above
      add_test(NAME linux-${arch}-natives-jar-socketcan
        COMMAND ${run} --host env PATH=${target_java_bin}:$ENV{PATH}
                bash ${PROJECT_SOURCE_DIR}/java/natives-jar/tests/socketcan_choice.sh
                ${PROJECT_SOURCE_DIR}/README.md ${natives_jar})
      list(APPEND suites linux-${arch}-natives-jar-socketcan)
    endif()
  endif()

  # The architecture's .deb and .tar.gz, as packaging/tests checks the build machine's: lintian,
  # the file list, Depends from the sysroot, no build path; the tool from the unpacked packages
  # on the target's JVM.
  if(VELMORA_BUILD_JAVA AND NOT VELMORA_SANITIZE AND TARGET velmora_can_tool)
    execute_process(COMMAND dpkg-architecture -a ${arch} -q DEB_HOST_MULTIARCH
                    OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    add_test(NAME linux-${arch}-packages
      COMMAND ${run} --host env VELMORA_JAVA=${CMAKE_CURRENT_SOURCE_DIR}/target-java.sh
              bash ${PROJECT_SOURCE_DIR}/packaging/tests/check_packages.sh ${tree}
              ${PROJECT_SOURCE_DIR} "" "" ${PROJECT_SOURCE_DIR}/packaging/tests/deb-contents.txt
              lib/${multiarch} ${arch} ${VELMORA_SYSROOTS}/${arch})
    set_tests_properties(linux-${arch}-packages PROPERTIES LABELS "${labels};release")
    list(APPEND suites linux-${arch}-packages)
    # Two fresh trees of this architecture give the same bytes. One architecture stands for the
    # three: the cross trees differ only in their toolchain file, and each build takes a minute.
    if(arch STREQUAL "i386")
      add_test(NAME linux-${arch}-packages-reproducible
        COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/tests/check_reproducible.sh
                ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${toolchain} ${VELMORA_SYSROOTS})
      set_tests_properties(linux-${arch}-packages-reproducible PROPERTIES
        LABELS "${labels};reproducibility" SKIP_RETURN_CODE 77 TIMEOUT 1500)
    endif()
  endif()

  # An i386 program and an x86_64 program on one virtual bus (bus_peer of each build), driven by
  # virtual-canlib/tests/mixed_bitness_test.cpp; the i386 one under qemu-i386.
  if(arch STREQUAL "i386" AND TARGET vcan_mixed_bitness_tests AND TARGET vcan_bus_peer)
    find_program(VELMORA_QEMU_I386 ${qemu})
    set(qemu_i386 ${qemu})
    if(VELMORA_QEMU_I386)
      set(qemu_i386 ${VELMORA_QEMU_I386})
    endif()
    add_test(NAME linux-i386-x86_64-one-bus
      COMMAND ${run} --host $<TARGET_FILE:vcan_mixed_bitness_tests> --gtest_brief=1
        --peer32=${qemu_i386} --peer32=-L --peer32=${VELMORA_SYSROOTS}/${arch}/root
        --peer32=${tree}/virtual-canlib/tests/vcan_bus_peer
        --peer64=$<TARGET_FILE:vcan_bus_peer>)
    list(APPEND suites linux-i386-x86_64-one-bus)
  endif()
  if(suites)
    # Room for target-java.sh's second try of an emulated JVM that hung (2 x 360 s, and the kill).
    set_tests_properties(${suites} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 780 LABELS "${labels}")
  endif()
endfunction()

velmora_cross_linux(arm64 aarch64-linux-gnu.cmake aarch64-linux-gnu qemu-aarch64)
velmora_cross_linux(armhf arm-linux-gnueabihf.cmake arm-linux-gnueabihf qemu-arm)
velmora_cross_linux(i386 i386-linux-gnu.cmake i686-linux-gnu qemu-i386)
