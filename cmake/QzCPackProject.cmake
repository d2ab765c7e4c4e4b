# Read by cpack when it makes the packages (CPACK_PROJECT_CONFIG_FILE): the runtime package's
# Depends, from the objects it holds as built, with the versions dpkg-shlibdeps computes.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(STRINGS ${CPACK_QZ_PACKAGED_OBJECTS} objects)
  execute_process(COMMAND bash ${CPACK_QZ_SOURCE_DIR}/scripts/debian-depends.sh qz ${objects}
    OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR depends STREQUAL "")
    message(FATAL_ERROR "the Debian packages the libraries need are not found")
  endif()
  string(PREPEND CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${depends}, ")
endif()
