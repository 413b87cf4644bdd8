# For toolchain files of cross builds: the build machine's JDK include folder, whose jni.h serves
# every target (jni.h is the same everywhere; only jni_md.h is platform-specific). As in the host
# build: JAVA_HOME when set, otherwise the JDK whose javac is on PATH.
# velmora_host_jdk_include(<out_var>) sets <out_var> to that folder or fails saying what to do.
include_guard(GLOBAL)

function(velmora_host_jdk_include out_var)
  if(DEFINED ENV{JAVA_HOME})
    set(include_dir "$ENV{JAVA_HOME}/include")
  else()
    find_program(velmora_host_javac javac NO_CMAKE_FIND_ROOT_PATH)
    if(velmora_host_javac)
      file(REAL_PATH "${velmora_host_javac}" javac_real)
      get_filename_component(jdk_bin "${javac_real}" DIRECTORY)
      get_filename_component(include_dir "${jdk_bin}/../include" ABSOLUTE)
    endif()
  endif()
  if(NOT EXISTS "${include_dir}/jni.h")
    message(FATAL_ERROR "No JDK found for jni.h: put a JDK's javac on PATH or set JAVA_HOME "
                        "(bash scripts/install-deps.sh build installs one)")
  endif()
  set(${out_var} "${include_dir}" PARENT_SCOPE)
endfunction()
