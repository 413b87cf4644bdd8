# CPack runs this after it has written the packages. CPack's .tar.gz lists files in the order the
# file system hands them out, which differs between machines; this rewrites each .tar.gz with its
# members sorted by name, numeric root ownership and a gzip header without time stamp or name, so
# the archive's bytes depend on its contents only (the .deb's members CPack sorts itself).
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseEpoch.cmake)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(unpacked "${package}.unpacked")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND tar -xpf "${package}" -C "${unpacked}" RESULT_VARIABLE status)
  if(status EQUAL 0)
    file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
    execute_process(
      COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu
              --mtime=@${epoch} -C "${unpacked}" -cf - ${top}
      COMMAND gzip -9 -n
      OUTPUT_FILE "${package}.sorted" RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "SortArchives.cmake: rewriting ${package} failed (${status}); it needs "
                        "GNU tar and gzip")
  endif()
  file(RENAME "${package}.sorted" "${package}")
  file(REMOVE_RECURSE "${unpacked}")
endforeach()
