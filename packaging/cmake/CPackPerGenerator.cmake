# CPack reads this once per generator.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The third-party jars stay out: the .deb depends on their Debian packages, which install them
  # where the launcher looks (share/java).
  list(REMOVE_ITEM CPACK_COMPONENTS_ALL thirdparty)
else()
  # The archive holds one folder, named as the archive itself.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
# A cross tree's dpkg-shlibdeps, run against its architecture's sysroot (cross/shlibdeps.cmake).
if(CPACK_VELMORA_SHLIBDEPS)
  set(SHLIBDEPS_EXECUTABLE ${CPACK_VELMORA_SHLIBDEPS})
endif()
