# velmora-can's manual page, made from the launcher's --help by help2man (dated SOURCE_DATE_EPOCH
# when that is set). Included by ../CMakeLists.txt after cmake/Launchers.cmake.
find_program(VELMORA_HELP2MAN help2man)
find_program(VELMORA_GZIP gzip)
if(VELMORA_HELP2MAN AND VELMORA_GZIP)
  set(velmora_man_page ${CMAKE_CURRENT_BINARY_DIR}/velmora-can.1)
  add_custom_command(
    OUTPUT ${velmora_man_page}.gz
    COMMAND ${VELMORA_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
            --name "dump and send CAN frames through Kvaser's CANlib"
            --output=${velmora_man_page} ${velmora_tool_launcher}
    COMMAND ${VELMORA_GZIP} -9 -n -f ${velmora_man_page}
    DEPENDS velmora_can_tool ${CMAKE_CURRENT_SOURCE_DIR}/velmora-can.in
    VERBATIM)
  add_custom_target(velmora_can_man_page ALL DEPENDS ${velmora_man_page}.gz)
  install(FILES ${velmora_man_page}.gz DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tool)
else()
  message(STATUS "velmora-can: no help2man or gzip, so no manual page (lintian will say "
                 "no-manual-page); bash scripts/install-deps.sh test installs help2man")
endif()
