# Where `cmake --install` puts each part, and the functions the components call to put their files
# there. Included once from the top-level CMakeLists.txt, before the components.
#
#   <libdir>/jni/libVelmoraJava.so                  component runtime (no RUNPATH)
#   <libdir>/velmora/<provider>/libcanlib.so.1      component <provider>: our CANlibs, used only
#                                                   when asked for (velmora-can --<provider>)
#   share/java/<name>-<version>.jar, <name>.jar     component java (or the caller's)
#   bin/velmora-can                                 component tool
#   share/doc/velmora-java/                         component docs
#
# <libdir> is lib/<multiarch triplet> wherever the compiler has one (Debian's layout, also for a
# prefix other than /usr), so a .deb and an archive of one build tree hold the same tree.
#
# Components add their files with:
#   velmora_install_canlib_provider(<name> <library target>)  a CANlib of ours; the launcher gets
#                                                             the option --<name> for it
#   velmora_install_jar(<add_jar target> <component>)         a jar, versioned, with a plain link
#   velmora_install_third_party_jar(<jar file from a Debian package>)
#                                                             a jar the .deb depends on (its
#                                                             package) and the archives carry
#                                                             (component thirdparty, with the
#                                                             package's copyright as its notice)
include_guard(GLOBAL)

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
      "Object code libraries (lib/<multiarch triplet>)")
endif()
# Debian wants a package's documents in a folder named as the package.
set(VELMORA_PACKAGE_NAME velmora-java)
set(CMAKE_INSTALL_DOCDIR "share/doc/${VELMORA_PACKAGE_NAME}" CACHE PATH "Documentation")
include(GNUInstallDirs)

set(VELMORA_INSTALL_JNIDIR "${CMAKE_INSTALL_LIBDIR}/jni")
set(VELMORA_INSTALL_PROVIDERDIR "${CMAKE_INSTALL_LIBDIR}/velmora")
set(VELMORA_INSTALL_JAVADIR "${CMAKE_INSTALL_DATADIR}/java")

# Our CANlibs, for the launcher: "<name>=<target>" entries.
set_property(GLOBAL PROPERTY VELMORA_CANLIB_PROVIDERS "")

function(velmora_install_canlib_provider name target)
  install(TARGETS ${target}
          LIBRARY DESTINATION "${VELMORA_INSTALL_PROVIDERDIR}/${name}" COMPONENT ${name}
                  NAMELINK_SKIP)
  set_property(GLOBAL APPEND PROPERTY VELMORA_CANLIB_PROVIDERS "${name}=${target}")
endfunction()

# Installs <name>-<version>.jar and the link <name>.jar to it, as Debian's Java libraries do, so a
# class path names the plain link and survives an upgrade.
function(velmora_install_jar target component)
  get_target_property(jar ${target} JAR_FILE)
  get_filename_component(name "${jar}" NAME_WE)
  set(versioned "${name}-${PROJECT_VERSION}.jar")
  install(FILES "${jar}" DESTINATION "${VELMORA_INSTALL_JAVADIR}" RENAME "${versioned}"
          COMPONENT ${component})
  set(link "${CMAKE_CURRENT_BINARY_DIR}/install-links/${name}.jar")
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/install-links")
  file(CREATE_LINK "${versioned}" "${link}" SYMBOLIC)
  install(FILES "${link}" DESTINATION "${VELMORA_INSTALL_JAVADIR}" COMPONENT ${component})
endfunction()

# A third-party jar from a Debian package. The .deb depends on that package (global property
# VELMORA_THIRD_PARTY_DEBIAN_DEPENDS, at least the version built against); the .tar.gz carries the
# jar under its plain name and the package's copyright file as its notice (component thirdparty,
# which the .deb leaves out).
function(velmora_install_third_party_jar jar)
  get_filename_component(name "${jar}" NAME)
  file(REAL_PATH "${jar}" real_jar)
  execute_process(COMMAND dpkg-query -S "${real_jar}" OUTPUT_VARIABLE owner
                  RESULT_VARIABLE status ERROR_QUIET)
  string(REGEX REPLACE ":.*" "" package "${owner}")
  if(NOT status EQUAL 0 OR package STREQUAL "")
    message(FATAL_ERROR "${jar} comes from no Debian package, so neither a Depends nor a notice "
                        "can be given for it; install the jar from Debian's package")
  endif()
  string(REGEX REPLACE ":[a-z0-9]+$" "" package "${package}")
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package} OUTPUT_VARIABLE version)
  string(REGEX REPLACE "-[^-]*$" "" upstream_version "${version}")
  string(REGEX REPLACE "^[0-9]+:" "" upstream_version "${upstream_version}")
  set_property(GLOBAL APPEND PROPERTY VELMORA_THIRD_PARTY_DEBIAN_DEPENDS
               "${package} (>= ${upstream_version})")
  install(FILES "${real_jar}" DESTINATION "${VELMORA_INSTALL_JAVADIR}" RENAME "${name}"
          COMPONENT thirdparty)
  install(FILES "/usr/share/doc/${package}/copyright"
          DESTINATION "${CMAKE_INSTALL_DOCDIR}/third-party" RENAME "${package}.copyright"
          COMPONENT thirdparty)
endfunction()
