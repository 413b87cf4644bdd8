# velmora-can's launcher script (from ../velmora-can.in), twice: with this build's paths, and for
# the install with paths relative to itself. Written at the end of the configuration, when every
# CANlib provider has been registered. Included by ../CMakeLists.txt after the tool's jar, with
# velmora_tool_runtime_jars set; sets velmora_tool_launcher, the build tree's launcher.
#
# The launcher names the library to the loader (VelmoraNatives, -Dvelmora.library) and the CANlib
# chosen (-Dvelmora.canlib); the loader finds our CANlibs beside the library as it does in an
# install. The build tree gets that layout as links in natives/: libVelmoraJava.so and
# <provider>/libcanlib.so.1, the install has it already (jni/ and velmora/<provider>/).
set(velmora_tool_launcher ${CMAKE_CURRENT_BINARY_DIR}/velmora-can)

function(velmora_write_launcher template output library_dir class_path default_java default_java_text
         missing_advice)
  get_property(providers GLOBAL PROPERTY VELMORA_CANLIB_PROVIDERS)
  set(launcher_providers "")
  set(launcher_provider_help "")
  set(options "")
  foreach(provider IN LISTS providers)
    string(REGEX REPLACE "=.*" "" name "${provider}")
    string(APPEND launcher_providers "  ${name}\n")
    string(APPEND launcher_provider_help "#   --${name}  our ${name} CANlib\n")
    list(APPEND options "--${name}")
  endforeach()
  string(REGEX REPLACE "\n$" "" launcher_providers "${launcher_providers}")
  string(REGEX REPLACE "\n$" "" launcher_provider_help "${launcher_provider_help}")
  string(JOIN " or " launcher_provider_options ${options})
  set(launcher_library_dir "${library_dir}")
  set(launcher_class_path "${class_path}")
  set(launcher_default_java "${default_java}")
  set(launcher_default_java_text "${default_java_text}")
  set(launcher_missing_advice "${missing_advice}")
  configure_file(${template} ${output}.configured @ONLY)
  file(GENERATE OUTPUT ${output} INPUT ${output}.configured
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                        WORLD_EXECUTE)
endfunction()

# The build tree's natives/ folder, laid out as the loader looks for our CANlibs beside the
# library: links, so a rebuilt library is taken without copying. The tool depends on it, so
# building the tool builds every CANlib its launcher offers.
function(velmora_link_build_tree_natives natives_dir)
  get_property(providers GLOBAL PROPERTY VELMORA_CANLIB_PROVIDERS)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${natives_dir}
               COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:VelmoraJava>
                       ${natives_dir}/$<TARGET_FILE_NAME:VelmoraJava>)
  set(targets VelmoraJava)
  foreach(provider IN LISTS providers)
    string(REGEX REPLACE "=.*" "" name "${provider}")
    string(REGEX REPLACE "^[^=]*=" "" target "${provider}")
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${natives_dir}/${name}
                         COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${target}>
                                 ${natives_dir}/${name}/$<TARGET_FILE_NAME:${target}>)
    list(APPEND targets ${target})
  endforeach()
  add_custom_target(velmora_can_natives ${commands} VERBATIM)
  add_dependencies(velmora_can_natives ${targets})
  add_dependencies(velmora_can_tool velmora_can_natives)
endfunction()

function(velmora_write_launchers template output_dir)
  set(build_class_path "")
  set(installed_class_path "")
  file(RELATIVE_PATH java_dir "${CMAKE_INSTALL_FULL_BINDIR}"
       "${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALL_JAVADIR}")
  # Our jars are add_jar targets; the third-party ones are files, found installed in the same
  # folder (on Debian by their packages, in the archives beside ours).
  foreach(jar IN LISTS ARGN)
    if(TARGET ${jar})
      get_target_property(jar_file ${jar} JAR_FILE)
      list(APPEND build_class_path "$<TARGET_PROPERTY:${jar},JAR_FILE>")
    else()
      set(jar_file "${jar}")
      list(APPEND build_class_path "${jar}")
    endif()
    get_filename_component(jar_name "${jar_file}" NAME)
    list(APPEND installed_class_path "$here/${java_dir}/${jar_name}")
  endforeach()
  string(JOIN ":" build_class_path ${build_class_path})
  string(JOIN ":" installed_class_path ${installed_class_path})
  file(RELATIVE_PATH library_dir "${CMAKE_INSTALL_FULL_BINDIR}"
       "${CMAKE_INSTALL_PREFIX}/${VELMORA_INSTALL_JNIDIR}")
  # The installed launcher names only the library: the loader looks for our CANlibs in
  # ../velmora/<provider>/ beside its folder, so the install layout must keep them there.
  cmake_path(SET beside_library NORMALIZE "${VELMORA_INSTALL_JNIDIR}/../velmora")
  cmake_path(SET provider_dir NORMALIZE "${VELMORA_INSTALL_PROVIDERDIR}")
  if(NOT beside_library STREQUAL provider_dir)
    message(FATAL_ERROR "our CANlibs install into ${VELMORA_INSTALL_PROVIDERDIR}, but "
                        "VelmoraNatives looks for them in ${beside_library} (beside "
                        "${VELMORA_INSTALL_JNIDIR}); keep the two together in "
                        "packaging/cmake/VelmoraInstall.cmake")
  endif()

  velmora_link_build_tree_natives(${output_dir}/natives)
  velmora_write_launcher(${template} ${output_dir}/velmora-can "${output_dir}/natives"
    "${build_class_path}" "${Java_JAVA_EXECUTABLE}" "${Java_JAVA_EXECUTABLE}"
    "build the tool (cmake --build <build dir> --target velmora_can_tool)")
  velmora_write_launcher(${template} ${output_dir}/installed/velmora-can "$here/${library_dir}"
    "${installed_class_path}" "\${JAVA_HOME:+\$JAVA_HOME/bin/}java"
    "\$JAVA_HOME/bin/java, or java on PATH"
    "the installation is incomplete; install it again")
endfunction()
# A deferred call reads its arguments when it runs, so EVAL writes this folder's values into it.
cmake_language(EVAL CODE "
  cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL velmora_write_launchers
                 [[${CMAKE_CURRENT_SOURCE_DIR}/velmora-can.in]] [[${CMAKE_CURRENT_BINARY_DIR}]]
                 ${velmora_tool_runtime_jars})")
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/installed/velmora-can
        DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tool)
