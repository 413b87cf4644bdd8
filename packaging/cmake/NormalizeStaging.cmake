# CPack runs this on its staging tree before it archives it:
# - ELF files stripped as Debian's dh_strip does (symbols, .comment and .note go; the build id
#   stays), with the build tree's own strip, so cross trees strip their own architecture;
# - jars and gzip files normalised by strip-nondeterminism (member time stamps and attributes,
#   gzip header);
# - every file's and folder's time stamp set to SOURCE_DATE_EPOCH, else to the source commit's
#   time (ReleaseEpoch.cmake); so that two builds of one commit give the same bytes.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "NormalizeStaging.cmake: '${ARGN}' failed (${status}): ${output}\n"
                        "The packaging tools come with: bash scripts/install-deps.sh test")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ReleaseEpoch.cmake)

file(GLOB_RECURSE files LIST_DIRECTORIES false "${staging}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    run(${CPACK_VELMORA_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
        "${file}")
  elseif(file MATCHES "\\.(jar|gz)$")
    run(strip-nondeterminism --timestamp ${epoch} "${file}")
  endif()
endforeach()
run(find "${staging}" -exec touch --no-dereference --date=@${epoch} {} +)
