# velmora_jar_files(<out_var> <jar files or add_jar targets...>)
#
# Sets <out_var> to the jar files in order: an add_jar target's JAR_FILE (a generator expression),
# a file as it is. Join the list with ":" for a class path on the build host.
include_guard(GLOBAL)

function(velmora_jar_files out_var)
  set(files "")
  foreach(jar IN LISTS ARGN)
    if(TARGET ${jar})
      list(APPEND files "$<TARGET_PROPERTY:${jar},JAR_FILE>")
    else()
      list(APPEND files "${jar}")
    endif()
  endforeach()
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()
