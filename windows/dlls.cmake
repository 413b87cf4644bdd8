# The Windows side of a cross build (see toolchain-*.cmake): the export tables of VelmoraJava.dll
# and the virtual canlib32.dll, the import library through which VelmoraJava.dll links
# canlib32.dll, and the contract test program that runs under wine.

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(velmora_windows_arch i686)
else()
  set(velmora_windows_arch x86_64)
endif()

# Our .def files carry the 32-bit stdcall sizes ("@N"); 64-bit Windows has no decoration.
function(velmora_def_for_this_arch source out_var)
  if(velmora_windows_arch STREQUAL "i686")
    set(${out_var} ${source} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(name ${source} NAME)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(READ ${source} content)
  string(REGEX REPLACE "@[0-9]+" "" content "${content}")
  file(CONFIGURE OUTPUT ${generated} CONTENT "${content}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()

# ---- canlib32.dll import library, from our own .def -----------------------------------------
# -k: the 32-bit import resolves the compiler's canClose@4 to the DLL's plain name canClose.
velmora_def_for_this_arch(${CMAKE_CURRENT_SOURCE_DIR}/canlib32.def canlib32_def)
set(canlib32_import_library ${CMAKE_CURRENT_BINARY_DIR}/libcanlib32.a)
if(velmora_windows_arch STREQUAL "i686")
  set(dlltool_kill_at -k)
endif()
add_custom_command(OUTPUT ${canlib32_import_library}
  COMMAND ${CMAKE_DLLTOOL} ${dlltool_kill_at} -d ${canlib32_def} -l ${canlib32_import_library}
  DEPENDS ${canlib32_def}
  COMMENT "Import library for canlib32.dll from canlib32.def")
add_custom_target(canlib32_import_library DEPENDS ${canlib32_import_library})
add_library(canlib32_import INTERFACE)
target_link_libraries(canlib32_import INTERFACE ${canlib32_import_library})
add_dependencies(canlib32_import canlib32_import_library)

# ---- Version resources -------------------------------------------------------------------------
# File version, product name and description, so Windows' file properties show what a DLL is.
function(velmora_version_resource target description)
  get_target_property(velmora_rc_internal_name ${target} OUTPUT_NAME)
  if(NOT velmora_rc_internal_name)
    set(velmora_rc_internal_name ${target})
  endif()
  set(velmora_rc_file_name ${velmora_rc_internal_name}.dll)
  set(velmora_rc_description "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# ---- Reproducible binaries ----------------------------------------------------------------------
# No link time stamp in the PE header, so the same sources give the same bytes.
foreach(target VelmoraJava virtual_canlib VirtualCanlibJava)
  if(TARGET ${target})
    target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
  endif()
endforeach()

# ---- VelmoraJava.dll ---------------------------------------------------------------------------
# Exactly the four entry points, named as the Java VM on this architecture looks them up.
set_target_properties(VelmoraJava PROPERTIES PREFIX "")
target_sources(VelmoraJava PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/VelmoraJava-${velmora_windows_arch}.def)
velmora_version_resource(VelmoraJava "Java access to CAN buses through Kvaser CANlib (JNI library)")

# ---- canlib32.dll (the virtual CANlib) ---------------------------------------------------------
if(TARGET virtual_canlib)
  velmora_def_for_this_arch(${CMAKE_CURRENT_SOURCE_DIR}/virtual-canlib32.def virtual_canlib32_def)
  target_sources(virtual_canlib PRIVATE ${virtual_canlib32_def})
  target_link_options(virtual_canlib PRIVATE -Wl,--kill-at)
  velmora_version_resource(virtual_canlib
    "Virtual CANlib: a simulated CAN bus behind CANlib's functions, for tests without hardware")
endif()

# ---- VirtualCanlibJava.dll (the test support's JNI library, for the test-support jar) -----------
if(TARGET VirtualCanlibJava)
  velmora_version_resource(VirtualCanlibJava
    "Test support: the virtual CANlib's control functions for JUnit tests (JNI library)")
endif()

# ---- The contract tests, built for Windows ---------------------------------------------------
# The same case files as the Linux suite (native/tests/), with the Windows loader.
if(VELMORA_BUILD_TESTS AND VELMORA_CONTRACT_TEST_SOURCES AND TARGET virtual_canlib)
  add_executable(velmora_contract_tests ${VELMORA_CONTRACT_TEST_SOURCES}
    ${VELMORA_CONTRACT_TEST_DIR}/entry_points_windows.cpp)
  target_include_directories(velmora_contract_tests PRIVATE
    ${VELMORA_CONTRACT_TEST_DIR} ${PROJECT_SOURCE_DIR}/virtual-canlib/include
    ${VELMORA_JNI_INCLUDE_DIRS})
  # Loaded by name: Windows finds it, and the canlib32.dll it imports, next to the program.
  target_compile_definitions(velmora_contract_tests PRIVATE
    VELMORA_LIBRARY_PATH="$<TARGET_FILE_NAME:VelmoraJava>")
  # The CANlib calls through our import library, as VelmoraJava.dll makes them; the vcan* control
  # functions through the one ld writes for canlib32.dll (--kill-at leaves no stdcall names in
  # that one). Both name canlib32.dll, so the test and the library share one simulated bus.
  target_link_libraries(velmora_contract_tests PRIVATE canlib_api canlib32_import virtual_canlib
    GTest::gtest_main)
  add_dependencies(velmora_contract_tests VelmoraJava)
endif()

# ---- The bus peer, built for Windows -----------------------------------------------------------
# The program the cross-process tests start on the bus (virtual-canlib/tests/bus_peer.cpp): one
# build per architecture, so that 32-bit and 64-bit programs meet on one bus under wine.
if(VELMORA_BUILD_TESTS AND TARGET virtual_canlib)
  add_executable(vcan_bus_peer ${PROJECT_SOURCE_DIR}/virtual-canlib/tests/bus_peer.cpp)
  # The CANlib calls through our import library, the vcan* ones through canlib32.dll's own.
  target_link_libraries(vcan_bus_peer PRIVATE canlib_api canlib32_import virtual_canlib)
endif()

# ---- For the tests of the release zips: a java.exe-like host, the system-CANlib double ---------
# The host loads VelmoraJava.dll by full path and links no CANlib, as java.exe; the system-CANlib
# double's canlib32.dll goes into a wine prefix's system folder, where Kvaser's driver puts its own.
if(VELMORA_BUILD_TESTS AND VELMORA_CONTRACT_TEST_SOURCES)
  add_executable(java_like_host ${CMAKE_CURRENT_SOURCE_DIR}/java-like-host/java_like_host.cpp
    ${VELMORA_CONTRACT_TEST_DIR}/fake_jni_env.cpp
    ${VELMORA_CONTRACT_TEST_DIR}/entry_points_windows.cpp)
  target_include_directories(java_like_host PRIVATE
    ${VELMORA_CONTRACT_TEST_DIR} ${VELMORA_JNI_INCLUDE_DIRS})

  add_library(system_canlib_double32 SHARED
    ${PROJECT_SOURCE_DIR}/canlib-api/system-canlib-double/system_canlib_double.cpp ${canlib32_def})
  target_link_libraries(system_canlib_double32 PRIVATE canlib_api)
  target_compile_definitions(system_canlib_double32 PRIVATE
    "SYSTEM_CANLIB_DOUBLE_ANSWER=\"the system-CANlib double (canlib32.dll of the system folder)\"")
  target_link_options(system_canlib_double32 PRIVATE -Wl,--kill-at)
  # Its own folder: the file name is canlib32.dll, as the virtual CANlib's in bin/.
  set_target_properties(system_canlib_double32 PROPERTIES OUTPUT_NAME canlib32 PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/system-canlib-double)

  # java.exe for the launcher test: prints the command line velmora-can.cmd gives it.
  add_executable(fake_java ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_java.cpp)
  set_target_properties(fake_java PROPERTIES OUTPUT_NAME java
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake-jdk/bin)
endif()

# ---- canWriteSync's timeout on Windows' clock -------------------------------------------------
if(VELMORA_BUILD_TESTS AND TARGET virtual_canlib)
  add_executable(write_sync_timeout ${CMAKE_CURRENT_SOURCE_DIR}/tests/write_sync_timeout.cpp)
  target_link_libraries(write_sync_timeout PRIVATE canlib_api canlib32_import)
  add_dependencies(write_sync_timeout virtual_canlib)
endif()

# ---- For the test-support library: a JVM-like host that loads it and calls it -----------------
if(VELMORA_BUILD_TESTS AND TARGET VirtualCanlibJava)
  add_executable(testsupport_host ${CMAKE_CURRENT_SOURCE_DIR}/tests/testsupport_host.cpp)
  target_include_directories(testsupport_host PRIVATE ${VELMORA_JNI_INCLUDE_DIRS})
  target_link_libraries(testsupport_host PRIVATE canlib_api)
  add_dependencies(testsupport_host VirtualCanlibJava virtual_canlib)
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/package.cmake)
