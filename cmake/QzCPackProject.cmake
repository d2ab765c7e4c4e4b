# Read by cpack when it makes the packages (CPACK_PROJECT_CONFIG_FILE): the runtime package's
# Depends, from the objects it holds as built, with the versions dpkg-shlibdeps computes.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(STRINGS ${CPACK_QZ_PACKAGED_OBJECTS} objects)
  execute_process(COMMAND bash ${CPACK_QZ_SOURCE_DIR}/scripts/debian-depends.sh qz ${objects}
    OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR depends STREQUAL "")
    message(FATAL_ERROR "the Debian packages the libraries need are not found")
  endif()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${depends}")
  # The shlibs entry of each object whose SONAME has a version (lib<name>.so.<version>).
  set(shlibs "")
  foreach(object IN LISTS objects)
    execute_process(COMMAND readelf -d ${object} OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "\\(SONAME\\)[^\n]*\\[(lib[A-Za-z0-9_+-]+)\\.so\\.([0-9.]+)\\]")
      string(APPEND shlibs "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} qz (>= ${CPACK_QZ_DEBIAN_VERSION})\n")
    endif()
  endforeach()
  file(WRITE ${CPACK_QZ_SHLIBS} "${shlibs}")
  list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CPACK_QZ_SHLIBS})
endif()
