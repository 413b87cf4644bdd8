# The Windows release zip of a cross build (CPack's ZIP generator): VelmoraJava.dll, the virtual
# canlib32.dll in virtual\, the tool's jars in lib\ with its velmora-can.cmd launcher (among them
# velmora.jar and velmora-dbc.jar, the libraries for users' programs), a README, the example CAN
# database bms.dbc, the licence and the third-party notices. The host build runs CPack here for
# each architecture (target windows_zips, see host.cmake).
#
# This file owns the CPack configuration of a Windows cross tree: the Linux packaging must not
# include(CPack) there too (CPack refuses a second include).
#
# VELMORA_WINDOWS_TOOL_JARS: the tool's jars (full paths, class-path order), handed over by the
# host build, which builds them, with VELMORA_WINDOWS_JAR_TOOL (the JDK's jar); without them the
# zip has no tool.

set(velmora_windows_zip_dir ${CMAKE_CURRENT_SOURCE_DIR}/zip)
if(velmora_windows_arch STREQUAL "i686")
  set(velmora_zip_platform "Windows x86 (32-bit)")
  set(velmora_zip_bits 32)
  set(velmora_zip_arch x86)
else()
  set(velmora_zip_platform "Windows x64 (64-bit)")
  set(velmora_zip_bits 64)
  set(velmora_zip_arch x64)
endif()
set(velmora_tool_java_version 17)

# ---- What goes in -------------------------------------------------------------------------------
install(TARGETS VelmoraJava RUNTIME DESTINATION . COMPONENT runtime)
install(TARGETS virtual_canlib RUNTIME DESTINATION virtual COMPONENT virtual)

set(velmora_zip_generated ${CMAKE_CURRENT_BINARY_DIR}/zip)
configure_file(${velmora_windows_zip_dir}/README.txt.in ${velmora_zip_generated}/README.txt @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${velmora_zip_generated}/LICENSE.txt COPYONLY)
install(FILES ${velmora_zip_generated}/README.txt ${velmora_zip_generated}/LICENSE.txt
              ${PROJECT_SOURCE_DIR}/examples/bms.dbc
        DESTINATION . COMPONENT docs)

if(VELMORA_WINDOWS_TOOL_JARS AND VELMORA_WINDOWS_JAR_TOOL)
  set(velmora_zip_class_path "")
  foreach(jar IN LISTS VELMORA_WINDOWS_TOOL_JARS)
    get_filename_component(jar_name ${jar} NAME)
    list(APPEND velmora_zip_class_path "%velmora_home%lib\\${jar_name}")
  endforeach()
  list(JOIN velmora_zip_class_path ";" velmora_zip_class_path)
  configure_file(${velmora_windows_zip_dir}/velmora-can.cmd.in
                 ${velmora_zip_generated}/velmora-can.cmd @ONLY NEWLINE_STYLE CRLF)
  foreach(jar IN LISTS VELMORA_WINDOWS_TOOL_JARS)
    get_filename_component(jar_name ${jar} NAME)
    file(REAL_PATH ${jar} jar_file)
    if(jar_file MATCHES "^/usr/")
      # Debian's jar, a link to a versioned file: the zip gets the file, under the link's name.
      install(FILES ${jar_file} DESTINATION lib RENAME ${jar_name} COMPONENT tool)
      continue()
    endif()
    # Ours: add_jar writes the build's times into a jar, so it is packed again, sorted and with
    # the release's time (the natives jar's BuildJar.cmake), when CPack installs it.
    get_filename_component(velmora_zip_jar_title ${jar} NAME_WE)
    set(work ${CMAKE_BINARY_DIR}/zip-jars/work/${jar_name})
    set(repacked ${CMAKE_BINARY_DIR}/zip-jars/${jar_name})
    configure_file(${velmora_windows_zip_dir}/manifest.mf.in ${work}/MANIFEST.MF @ONLY)
    install(CODE "
      execute_process(COMMAND [[${CMAKE_COMMAND}]] [[-DJAR=${VELMORA_WINDOWS_JAR_TOOL}]]
        [[-DOUTPUT=${repacked}]] [[-DWORK=${work}]] [[-DSOURCE_DIR=${PROJECT_SOURCE_DIR}]]
        [[-DCLASS_JARS=${jar}]] [[-DMANIFEST=${work}/MANIFEST.MF]]
        -P [[${PROJECT_SOURCE_DIR}/java/natives-jar/cmake/BuildJar.cmake]]
        RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR [[Windows zip: ${jar_name} could not be packed (see above)]])
      endif()" COMPONENT tool)
    install(FILES ${repacked} DESTINATION lib COMPONENT tool)
  endforeach()
  install(PROGRAMS ${velmora_zip_generated}/velmora-can.cmd DESTINATION . COMPONENT tool)
endif()

# Notices of what the DLLs link in statically (the mingw-w64 runtime and winpthreads, GCC's
# runtime libraries) and of every jar the tool takes from Debian, from the Debian packages'
# copyright files, so a jar added to the tool brings its notice along.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread.a
                OUTPUT_VARIABLE velmora_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                OUTPUT_VARIABLE velmora_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REAL_PATH ${velmora_winpthread} velmora_winpthread)
set(velmora_notice_files ${velmora_winpthread} ${velmora_libgcc})
foreach(jar IN LISTS VELMORA_WINDOWS_TOOL_JARS)
  file(REAL_PATH ${jar} jar_real)
  if(jar_real MATCHES "^/usr/")
    list(APPEND velmora_notice_files ${jar_real})
  endif()
endforeach()
execute_process(
  COMMAND sh ${velmora_windows_zip_dir}/third-party-notices.sh ${velmora_notice_files}
  OUTPUT_FILE ${velmora_zip_generated}/THIRD-PARTY-NOTICES.txt
  RESULT_VARIABLE velmora_notices_result)
if(NOT velmora_notices_result EQUAL 0)
  message(FATAL_ERROR "Windows zip: the third-party notices could not be collected (see above)")
endif()
install(FILES ${velmora_zip_generated}/THIRD-PARTY-NOTICES.txt DESTINATION . COMPONENT docs)

# ---- The zip ------------------------------------------------------------------------------------
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-${velmora_zip_arch})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Exactly these components, in one zip: nothing that another folder installs for Linux.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL runtime virtual tool docs)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/zip)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
include(CPack)
