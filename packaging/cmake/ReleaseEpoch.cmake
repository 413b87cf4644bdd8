# The time stamp of everything in a package: SOURCE_DATE_EPOCH, else the source commit's time,
# which it then exports, so that CPack's own .deb writer (which reads it) uses the same.
# Sets `epoch`. Needs CPACK_VELMORA_SOURCE_DIR.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C "${CPACK_VELMORA_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status
                  ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no SOURCE_DATE_EPOCH and no git commit in ${CPACK_VELMORA_SOURCE_DIR}; "
                        "set SOURCE_DATE_EPOCH to the release's time (seconds since 1970)")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
