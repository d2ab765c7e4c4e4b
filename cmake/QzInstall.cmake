# The installed system (cmake --install) and its Debian packages (the build's `package` target).
#
#   bin/gmhost                                   the command-line host
#   <libdir>/libqzplatform.so.<major>            the platform library, which clients link
#   <libdir>/qz/<Library>.so                     the seven libraries
#   <libdir>/qz/QZGDO_DummyCS.mdb                the template of the temporary metadata database
#   <libdir>/qz/EPSG/EPSG<code>.CSF              the coordinate-system catalogue
#   include/qz/platform/{ole,gdo}/...            what a client includes to load a library
#   <libdir>/pkgconfig/qz.pc, <libdir>/cmake/QZ/ pkg-config file and CMake package
#   share/man/man1/gmhost.1
#
# Everything a library reads at run time lies in its own folder, found from where the library
# is loaded; run paths are relative ($ORIGIN): the tree works wherever it is put.
# Two components: `runtime` (the package qz) and `dev` (qz-dev).

include(CMakePackageConfigHelpers)

set(QZ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QZ)

# ---- runtime

install(TARGETS qzplatform EXPORT QZTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)

get_property(qz_deliverables GLOBAL PROPERTY QZ_DELIVERABLES)
install(TARGETS ${qz_deliverables} LIBRARY DESTINATION ${QZ_INSTALL_MODULEDIR} COMPONENT runtime)
# The data server copies its template beside itself for each database it opens, and reads
# the coordinate systems from the catalogue folder beside itself (as do the dialogs).
install(FILES $<TARGET_FILE_DIR:QZGDO>/QZGDO_DummyCS.mdb DESTINATION ${QZ_INSTALL_MODULEDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_BINARY_DIR}/catalog/ DESTINATION ${QZ_INSTALL_MODULEDIR}/EPSG COMPONENT runtime
  FILES_MATCHING PATTERN "EPSG*.CSF")

set_target_properties(gmhost PROPERTIES INSTALL_RPATH "$ORIGIN/${QZ_LIBDIR_FROM_BINDIR}")
install(TARGETS gmhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/tools/gmhost/gmhost.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

# ---- dev: the interface a client needs to create a library's classes through the registry
# (the activation functions of the platform library), the GDO interfaces and the OLE types
# they use. Together they need nothing else of the tree (tests/install checks it).
set(QZ_INTERFACE_HEADERS
  platform/ole/types/OleTypes.h
  platform/ole/types/Unknown.h
  platform/ole/types/ComPtr.h
  platform/ole/values/Bstr.h
  platform/ole/values/Variant.h
  platform/ole/values/SafeArray.h
  platform/ole/objects/ErrorInfo.h
  platform/ole/activation/Activation.h
  platform/ole/objects/DispatchTable.h
  platform/gdo/GdoDispids.h
  platform/gdo/GdoTypes.h
  platform/gdo/GCollection.h
  platform/gdo/GError.h
  platform/gdo/GField.h
  platform/gdo/GRecordset.h
  platform/gdo/GTableDef.h
  platform/gdo/GDatabase.h
  platform/gdo/ExtendedPropertySet.h
  platform/gdo/LiteralConversion.h
  platform/gdo/NativeSpatialQuery.h
  platform/gdo/Notification.h)
foreach(header IN LISTS QZ_INTERFACE_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qz/${folder} COMPONENT dev)
endforeach()

# A client of a sanitizer build links the sanitizers' run-time libraries first, as the
# platform library expects them loaded.
set(QZ_CLIENT_LINK_OPTIONS)
if(QZ_SANITIZE)
  set(QZ_CLIENT_LINK_OPTIONS -fsanitize=address,undefined)
  target_link_options(qzplatform INTERFACE $<INSTALL_INTERFACE:${QZ_CLIENT_LINK_OPTIONS}>)
endif()

install(EXPORT QZTargets NAMESPACE QZ:: DESTINATION ${QZ_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QZConfig.cmake.in ${PROJECT_BINARY_DIR}/QZConfig.cmake
  INSTALL_DESTINATION ${QZ_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QZConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QZConfig.cmake ${PROJECT_BINARY_DIR}/QZConfigVersion.cmake
  DESTINATION ${QZ_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: paths relative to the file's own folder, so a moved tree answers for itself.
file(RELATIVE_PATH QZ_PREFIX_FROM_PKGCONFIGDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QZ_PREFIX_FROM_PKGCONFIGDIR "${QZ_PREFIX_FROM_PKGCONFIGDIR}")
set(QZ_PKGCONFIG_LINK_OPTIONS)
foreach(option IN LISTS QZ_CLIENT_LINK_OPTIONS)
  string(APPEND QZ_PKGCONFIG_LINK_OPTIONS " ${option}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/qz.pc.in ${PROJECT_BINARY_DIR}/qz.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qz.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# ---- Debian packages: qz (runtime) and qz-dev, from this build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qz)
set(CPACK_PACKAGE_VENDOR "QZ")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GeoMedia extension libraries for Linux: data server, dialogs and commands")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Fast to make and to unpack (dpkg reads zstd since Debian 12).
set(CPACK_DEBIAN_COMPRESSION_TYPE zstd)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QZ maintainers <qz@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME qz)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME qz-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The packages of the shared libraries the objects need (SQLite, GEOS, GDAL, PROJ, the C++ run
# time), which cmake/QzCPackProject.cmake adds when cpack runs; SpatiaLite, which the data
# server loads by name at run time, no linker sees.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libsqlite3-mod-spatialite")
# The platform library in the library folder: a shlibs entry for packages linking it, and the
# linker cache refreshed when the package comes and goes.
file(WRITE ${PROJECT_BINARY_DIR}/debian/shlibs
  "libqzplatform ${PROJECT_VERSION_MAJOR} qz (>= ${PROJECT_VERSION})\n")
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/shlibs ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QzCPackProject.cmake)
set(CPACK_QZ_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_QZ_PACKAGED_OBJECTS ${PROJECT_BINARY_DIR}/QzPackagedObjects.txt)
set(qz_objects $<TARGET_FILE:gmhost> $<TARGET_FILE:qzplatform>)
foreach(library IN LISTS qz_deliverables)
  list(APPEND qz_objects $<TARGET_FILE:${library}>)
endforeach()
list(JOIN qz_objects "\n" qz_objects)
file(GENERATE OUTPUT ${CPACK_QZ_PACKAGED_OBJECTS} CONTENT "${qz_objects}\n")
include(CPack)
