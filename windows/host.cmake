# Host side of the Windows build. Cross-builds this project for 32-bit and 64-bit Windows
# (ExternalProject, one build tree each: <build>/windows/i686 and <build>/windows/x86_64, with
# VelmoraJava.dll, canlib32.dll and the contract test program in their bin/), and registers with
# CTest the checks of the DLLs' export and import tables and the contract suites under wine.
include(ExternalProject)

set(velmora_windows_system_dlls --system-dll KERNEL32.dll --system-dll msvcrt.dll)
set(velmora_windows_version_info --version-info ${PROJECT_VERSION} ${PROJECT_NAME})
set(velmora_windows_check ${CMAKE_CURRENT_SOURCE_DIR}/check-dll-tables.sh)
set(velmora_windows_expected ${CMAKE_CURRENT_SOURCE_DIR}/expected)
set(velmora_windows_install_hint "install mingw-w64 and wine with: bash scripts/install-deps.sh test")

# The JDK's jni.h for the cross builds (their jni_md.h is ours); without it the toolchain file
# looks for a JDK itself.
if(JAVA_INCLUDE_PATH)
  set(velmora_windows_jni_args
      "-DVELMORA_JNI_INCLUDE_DIRS:STRING=${CMAKE_CURRENT_SOURCE_DIR}/jni;${JAVA_INCLUDE_PATH}")
endif()

# The tool's jars for the zips (class-path order, see tool/CMakeLists.txt).
get_property(velmora_windows_tool_jars GLOBAL PROPERTY VELMORA_TOOL_JARS)
if(velmora_windows_tool_jars)
  list(APPEND velmora_windows_jni_args
       "-DVELMORA_WINDOWS_TOOL_JARS:STRING=${velmora_windows_tool_jars}"
       "-DVELMORA_WINDOWS_JAR_TOOL:FILEPATH=${Java_JAR_EXECUTABLE}")
endif()

# The test support's JNI library is built for Windows against the build machine's velmora.jar
# (its header comes from javac), for the test-support jar.
set(velmora_windows_host_jar_args "")
set(velmora_windows_host_jar_target "")
if(TARGET velmora)
  get_target_property(velmora_windows_host_jar velmora JAR_FILE)
  set(velmora_windows_host_jar_args "-DVELMORA_HOST_VELMORA_JAR:FILEPATH=${velmora_windows_host_jar}")
  set(velmora_windows_host_jar_target velmora)
endif()

# A test that fails with `message`, so that what is missing shows in the test report.
function(velmora_windows_missing_test name message)
  add_test(NAME ${name} COMMAND sh -c "echo \"$1\" >&2; exit 1" sh "${message}")
endfunction()

# One wineserver per test prefix, kept from before the prefix's first test until after its last,
# also when a test fails: wineserver-for-prefix.sh says why wine's own would cut programs off.
function(velmora_wineserver_fixture fixture prefix_arch prefix)
  add_test(NAME ${fixture}-start
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wineserver-for-prefix.sh start ${prefix_arch} ${prefix})
  add_test(NAME ${fixture}-stop
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wineserver-for-prefix.sh stop ${prefix})
  set_tests_properties(${fixture}-start PROPERTIES FIXTURES_SETUP ${fixture} LABELS windows)
  set_tests_properties(${fixture}-stop PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS windows)
endfunction()

foreach(arch i686 x86_64)
  if(arch STREQUAL "i686")
    set(wine_arch win32)
  else()
    set(wine_arch win64)
  endif()
  set(triplet ${arch}-w64-mingw32)
  find_program(VELMORA_${arch}_MINGW_CXX ${triplet}-g++-posix)
  find_program(VELMORA_${arch}_MINGW_OBJDUMP ${triplet}-objdump)
  find_program(VELMORA_${arch}_MINGW_DLLTOOL ${triplet}-dlltool)
  if(NOT VELMORA_${arch}_MINGW_CXX OR NOT VELMORA_${arch}_MINGW_OBJDUMP
     OR NOT VELMORA_${arch}_MINGW_DLLTOOL)
    message(WARNING "Windows ${arch}: mingw-w64 (${triplet}-g++-posix, -objdump, -dlltool) not "
                    "found, so VelmoraJava.dll for ${arch} is NOT built and its tests fail; "
                    "${velmora_windows_install_hint}")
    velmora_windows_missing_test(windows-${arch}-build
      "mingw-w64 for ${arch} was missing at configure time; ${velmora_windows_install_hint}, then configure again")
    continue()
  endif()

  set(cross_build ${CMAKE_CURRENT_BINARY_DIR}/${arch})
  set(bin ${cross_build}/bin)
  ExternalProject_Add(windows-${arch}
    DEPENDS ${velmora_windows_host_jar_target}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${cross_build}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/toolchain-${triplet}.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DVELMORA_BUILD_TESTS=${VELMORA_BUILD_TESTS}
    CMAKE_CACHE_ARGS ${velmora_windows_jni_args} ${velmora_windows_host_jar_args}
    INSTALL_COMMAND ""
    # The cross build tracks its own sources; let it decide on every host build.
    BUILD_ALWAYS ON)
  message(STATUS "Windows ${arch}: VelmoraJava.dll and canlib32.dll will be built in ${bin}")

  set(objdump ${VELMORA_${arch}_MINGW_OBJDUMP})
  add_test(NAME windows-${arch}-VelmoraJava-tables
    COMMAND ${velmora_windows_check} ${objdump} ${bin}/VelmoraJava.dll
            --exports ${velmora_windows_expected}/VelmoraJava-${arch}.exports
            --imports canlib32.dll ${velmora_windows_expected}/canlib32.functions
            ${velmora_windows_system_dlls} ${velmora_windows_version_info})
  # The virtual one also needs ADVAPI32.dll, for the security of the bus it shares.
  add_test(NAME windows-${arch}-canlib32-tables
    COMMAND ${velmora_windows_check} ${objdump} ${bin}/canlib32.dll
            --exports ${velmora_windows_expected}/canlib32.functions
            --exports ${velmora_windows_expected}/virtual-canlib-control.functions
            ${velmora_windows_system_dlls} --system-dll ADVAPI32.dll ${velmora_windows_version_info})
  # The java.exe-like host of the zip tests links no CANlib: only Windows' own DLLs.
  add_test(NAME windows-${arch}-java-like-host-tables
    COMMAND ${velmora_windows_check} ${objdump} ${bin}/java_like_host.exe
            ${velmora_windows_system_dlls})

  # The wine tests of this architecture share one prefix in the build tree, and its server.
  set(wine_prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-${wine_arch})
  velmora_wineserver_fixture(windows-${arch}-wineserver ${wine_arch} ${wine_prefix})

  # The test support's library: exactly its native methods, undecorated (the JVM looks them up
  # so on 32-bit Windows too), the virtual CANlib's control functions from canlib32.dll; and under
  # wine, loaded and called as a JVM would.
  if(TARGET velmora)
    add_test(NAME windows-${arch}-VirtualCanlibJava-tables
      COMMAND ${velmora_windows_check} ${objdump} ${bin}/VirtualCanlibJava.dll
              --exports ${velmora_windows_expected}/VirtualCanlibJava.exports
              --imports canlib32.dll ${velmora_windows_expected}/VirtualCanlibJava-canlib32.functions
              ${velmora_windows_system_dlls} ${velmora_windows_version_info})
    add_test(NAME windows-${arch}-testsupport-wine
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-under-wine.sh ${wine_arch}
              ${wine_prefix} ${bin}/testsupport_host.exe
              ${bin}/canlib32.dll ${bin}/VirtualCanlibJava.dll)
    set_tests_properties(windows-${arch}-VirtualCanlibJava-tables PROPERTIES LABELS "windows;quick")
    set_tests_properties(windows-${arch}-testsupport-wine PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS windows FIXTURES_REQUIRED windows-${arch}-wineserver)
  endif()

  # canWriteSync's timeout, counted on Windows' own clock, under wine.
  add_test(NAME windows-${arch}-write-sync-timeout-wine
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-under-wine.sh ${wine_arch}
            ${wine_prefix} ${bin}/write_sync_timeout.exe)
  set_tests_properties(windows-${arch}-write-sync-timeout-wine PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS windows FIXTURES_REQUIRED windows-${arch}-wineserver)

  # The fake-JNI contract cases of native/tests/, built for Windows, against the virtual
  # canlib32.dll. The wine prefix lives in the build tree.
  add_test(NAME windows-${arch}-contract-tests-wine
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-under-wine.sh ${wine_arch}
            ${wine_prefix} ${bin}/velmora_contract_tests.exe
            --gtest_color=no)
  set_tests_properties(windows-${arch}-contract-tests-wine PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS windows FIXTURES_REQUIRED windows-${arch}-wineserver)
  set_tests_properties(windows-${arch}-VelmoraJava-tables windows-${arch}-canlib32-tables
                       windows-${arch}-java-like-host-tables PROPERTIES LABELS "windows;quick")
endforeach()

# The table check must be able to fail: fed a table that is wrong for the DLL, it has to say so.
if(TARGET windows-i686 AND TARGET windows-x86_64)
  add_test(NAME windows-table-check-rejects-wrong-exports
    COMMAND ${velmora_windows_check} ${VELMORA_x86_64_MINGW_OBJDUMP}
            ${CMAKE_CURRENT_BINARY_DIR}/x86_64/bin/VelmoraJava.dll
            --exports ${velmora_windows_expected}/VelmoraJava-i686.exports
            --imports canlib32.dll ${velmora_windows_expected}/canlib32.functions
            ${velmora_windows_system_dlls})
  add_test(NAME windows-table-check-rejects-foreign-dll
    COMMAND ${velmora_windows_check} ${VELMORA_i686_MINGW_OBJDUMP}
            ${CMAKE_CURRENT_BINARY_DIR}/i686/bin/VelmoraJava.dll
            --exports ${velmora_windows_expected}/VelmoraJava-i686.exports
            ${velmora_windows_system_dlls})
  # A DLL without a version resource: the system-CANlib double's canlib32.dll of the zip tests.
  add_test(NAME windows-table-check-rejects-missing-version
    COMMAND ${velmora_windows_check} ${VELMORA_x86_64_MINGW_OBJDUMP}
            ${CMAKE_CURRENT_BINARY_DIR}/x86_64/system-canlib-double/canlib32.dll
            --exports ${velmora_windows_expected}/canlib32.functions
            ${velmora_windows_system_dlls} ${velmora_windows_version_info})
  set_tests_properties(windows-table-check-rejects-missing-version PROPERTIES
    PASS_REGULAR_EXPRESSION "canlib32.dll has no version resource")
  set_tests_properties(windows-table-check-rejects-wrong-exports PROPERTIES
    PASS_REGULAR_EXPRESSION "missing: +_Java_com_tessivar_bms_can_kvaser_Velmora__1init@16")
  set_tests_properties(windows-table-check-rejects-foreign-dll PROPERTIES
    PASS_REGULAR_EXPRESSION "imports canlib32.dll, which is neither CANlib nor a Windows DLL")
  set_tests_properties(windows-table-check-rejects-wrong-exports
                       windows-table-check-rejects-foreign-dll
                       windows-table-check-rejects-missing-version PROPERTIES LABELS "windows;quick")
endif()

# The wine loaders; the wine tests fail with an install hint when they are missing.
foreach(loader wine wine64)
  find_program(VELMORA_WINE_${loader} ${loader} PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT VELMORA_WINE_${loader})
    message(WARNING "Windows: /usr/lib/wine/${loader} not found, so the wine suites fail; "
                    "${velmora_windows_install_hint}")
  endif()
endforeach()
# wine runs 32-bit Windows programs in a 32-bit Linux process (native, or emulated by qemu); say
# now if this machine has neither.
if(VELMORA_WINE_wine)
  execute_process(COMMAND ${VELMORA_WINE_wine} --version RESULT_VARIABLE wine32_result
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT wine32_result EQUAL 0)
    message(WARNING "Windows i686: this machine cannot execute 32-bit Linux programs, natively "
                    "or under qemu (${VELMORA_WINE_wine} --version fails), so wine cannot run "
                    "the 32-bit contract suite here: windows-i686-contract-tests-wine will be "
                    "reported as skipped. The 32-bit DLLs are still built and their tables "
                    "checked. To set up qemu emulation, run as root: "
                    "bash scripts/install-deps.sh test")
  endif()
endif()

# One bus for every Windows program: bus_peer.exe of both architectures in one 64-bit wine prefix,
# driven by virtual-canlib/tests/mixed_bitness_test.cpp.
if(TARGET vcan_mixed_bitness_tests AND TARGET windows-i686 AND TARGET windows-x86_64)
  set(wine_bus_prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-bus)
  add_test(NAME windows-shared-bus-wine
    COMMAND vcan_mixed_bitness_tests --gtest_color=no
      --peer32=${CMAKE_CURRENT_SOURCE_DIR}/run-under-wine.sh --peer32=win32-in-win64
      --peer32=${wine_bus_prefix} --peer32=${CMAKE_CURRENT_BINARY_DIR}/i686/bin/vcan_bus_peer.exe
      --peer64=${CMAKE_CURRENT_SOURCE_DIR}/run-under-wine.sh --peer64=win64
      --peer64=${wine_bus_prefix} --peer64=${CMAKE_CURRENT_BINARY_DIR}/x86_64/bin/vcan_bus_peer.exe)
  velmora_wineserver_fixture(windows-shared-bus-wineserver win64 ${wine_bus_prefix})
  set_tests_properties(windows-shared-bus-wine PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                       LABELS "windows;virtual_canlib"
                       FIXTURES_REQUIRED windows-shared-bus-wineserver)
endif()

# ---- Release zips -------------------------------------------------------------------------------
# `cmake --build <build> --target windows_zips` makes <build>/windows/zips/
# VelmoraJava-<version>-windows-x86.zip and -x64.zip, with CPack in the two cross trees
# (package.cmake); scripts/release.sh collects them. Zip entry times come from SOURCE_DATE_EPOCH
# when it is set, else from the time of the last commit.
if(TARGET windows-i686 AND TARGET windows-x86_64)
  set(VELMORA_WINDOWS_ZIP_DIR ${CMAKE_CURRENT_BINARY_DIR}/zips CACHE INTERNAL
      "Where the windows_zips target puts the Windows release zips")
  add_custom_target(windows_zips
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/make-zips.sh ${CMAKE_CPACK_COMMAND}
            ${VELMORA_WINDOWS_ZIP_DIR} ${PROJECT_SOURCE_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/i686 ${CMAKE_CURRENT_BINARY_DIR}/x86_64
    COMMENT "Windows release zips into ${VELMORA_WINDOWS_ZIP_DIR}"
    VERBATIM)
  add_dependencies(windows_zips windows-i686 windows-x86_64)
  if(TARGET velmora_can_tool)
    add_dependencies(windows_zips velmora_can_tool)
  endif()
endif()

# The zips as a user gets them, under wine (tests/check-release-zip.sh): file list, no build paths
# or link time stamps, the two documented choices of canlib32.dll with a java.exe-like host and
# the system-CANlib double in the system folder as Kvaser's DLL, and velmora-can.cmd under wine's
# cmd. The zips are made by a fixture of their own, into a folder of the tests.
if(TARGET windows_zips AND velmora_windows_tool_jars)
  set(velmora_test_zips ${CMAKE_CURRENT_BINARY_DIR}/test-zips)
  add_test(NAME windows-zips-make
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/make-zips.sh ${CMAKE_CPACK_COMMAND} ${velmora_test_zips}
            ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/i686 ${CMAKE_CURRENT_BINARY_DIR}/x86_64)
  set_tests_properties(windows-zips-make PROPERTIES FIXTURES_SETUP windows-zips
                       LABELS "windows;release")
  set(velmora_tool_jar_names "")
  foreach(jar IN LISTS velmora_windows_tool_jars)
    list(APPEND velmora_tool_jar_names "$<PATH:GET_FILENAME,${jar}>")
  endforeach()
  foreach(arch i686 x86_64)
    if(arch STREQUAL "i686")
      set(zip_arch x86)
      set(wine_arch win32)
    else()
      set(zip_arch x64)
      set(wine_arch win64)
    endif()
    add_test(NAME windows-${arch}-release-zip-wine
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/check-release-zip.sh ${wine_arch}
              ${velmora_test_zips}/${PROJECT_NAME}-${PROJECT_VERSION}-windows-${zip_arch}.zip
              ${CMAKE_CURRENT_BINARY_DIR}/${arch} ${CMAKE_CURRENT_BINARY_DIR}/wine-zip-${arch}
              ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${velmora_tool_jar_names})
    set_tests_properties(windows-${arch}-release-zip-wine PROPERTIES
      FIXTURES_REQUIRED windows-zips SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "windows;release")
  endforeach()
endif()
