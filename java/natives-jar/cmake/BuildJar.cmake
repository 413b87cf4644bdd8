# Builds one reproducible jar (cmake -P). Entries sorted, every time stamp set to the commit's
# (SOURCE_DATE_EPOCH when set, else the last commit's time in SOURCE_DIR), one manifest, and
# optionally native files under a resource folder with the SHA-256 index the loader checks.
# Rebuilt only when something that goes into it changed.
#
#   -DJAR=<jar tool> -DOUTPUT=<jar> -DWORK=<work folder> -DSOURCE_DIR=<git checkout>
#   -DCLASS_JARS=<jar;...>        jars whose classes go in (their manifests do not)
#   -DMANIFEST=<file>             the manifest
#   -DNATIVES_ROOT=<a/b/natives>  resource folder of the natives (optional)
#   -DNATIVES=<entry=file;...>    entry: <platform>/<path> under NATIVES_ROOT (optional)
cmake_minimum_required(VERSION 3.25)

foreach(required JAR OUTPUT WORK SOURCE_DIR CLASS_JARS MANIFEST)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "BuildJar.cmake: -D${required}=... is missing")
  endif()
endforeach()

# Lists arrive with '|' between their items (see CMakeLists.txt).
string(REPLACE "|" ";" CLASS_JARS "${CLASS_JARS}")
string(REPLACE "|" ";" NATIVES "${NATIVES}")

# The time stamp of every entry: the commit's, so the same commit gives the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0 OR epoch STREQUAL "")
    set(epoch 315532802)  # no git history: the zip format's earliest time, 1980-01-01T00:00:02Z
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)

# Skip the work when nothing that goes into the jar changed.
set(inputs "${date}")
foreach(file IN LISTS CLASS_JARS ITEMS ${MANIFEST})
  file(SHA256 ${file} sum)
  string(APPEND inputs "\n${file} ${sum}")
endforeach()
foreach(pair IN LISTS NATIVES)
  string(REGEX REPLACE "=.*" "" entry "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
  file(SHA256 ${file} sum)
  string(APPEND inputs "\n${entry} ${file} ${sum}")
endforeach()
string(SHA256 inputs_sum "${inputs}")
set(stamp ${WORK}/inputs.sha256)
if(EXISTS ${OUTPUT} AND EXISTS ${stamp})
  file(READ ${stamp} previous)
  if(previous STREQUAL inputs_sum)
    return()
  endif()
endif()

set(stage ${WORK}/stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
foreach(class_jar IN LISTS CLASS_JARS)
  execute_process(COMMAND ${JAR} --extract --file ${class_jar} WORKING_DIRECTORY ${stage}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "BuildJar.cmake: cannot unpack ${class_jar}; rebuild it and try again")
  endif()
endforeach()
file(REMOVE_RECURSE ${stage}/META-INF)

set(index "")
foreach(pair IN LISTS NATIVES)
  string(REGEX REPLACE "=.*" "" entry "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
  set(target ${stage}/${NATIVES_ROOT}/${entry})
  get_filename_component(target_dir ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${target_dir})
  file(COPY_FILE ${file} ${target})
  # A build tree's run path would send the library back into that tree; the jar's must have none.
  if(NOT entry MATCHES "\\.dll$")
    file(RPATH_REMOVE FILE ${target})
  endif()
  file(SHA256 ${target} sum)
  string(APPEND index "${sum}  ${entry}\n")
endforeach()
if(NATIVES)
  file(WRITE ${stage}/${NATIVES_ROOT}/SHA256SUMS "${index}")
endif()

file(GLOB_RECURSE entries RELATIVE ${stage} ${stage}/*)
list(SORT entries)
file(REMOVE ${OUTPUT})
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
# The zip's local times are written in the JVM's time zone: UTC, so every machine writes the same.
execute_process(COMMAND ${JAR} -J-Duser.timezone=UTC --create --file ${OUTPUT} --date ${date}
                        --manifest ${MANIFEST} ${entries}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "BuildJar.cmake: jar could not write ${OUTPUT}; see its message above")
endif()
file(WRITE ${stamp} "${inputs_sum}")
