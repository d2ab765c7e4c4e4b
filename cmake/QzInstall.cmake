# The installed system (cmake --install) and its Debian packages (the build's `package` target).
#
#   bin/gmhost                                   the command-line host
#   <libdir>/libqzplatform.so.<major>            the platform library, which clients link
#   <libdir>/qz/<Library>.so                     the seven libraries
#   <libdir>/qz/QZGDO_DummyCS.mdb                the template of the temporary metadata database
#   <libdir>/qz/EPSG/EPSG<code>.CSF              the coordinate-system catalogue
#   include/qz/platform/{ole,gdo}/...            what a client includes to load a library
#   <libdir>/pkgconfig/qz.pc, <libdir>/cmake/QZ/ pkg-config file and CMake package
#   share/man/man1/gmhost.1.gz
#   share/doc/{qz,qz-dev}/{copyright,changelog.Debian.gz}
#
# <libdir> is lib/<multiarch> on Debian (cmake/Qz.cmake). Files get fixed modes (shared
# objects rw-r--r--, as Debian wants them), folders rwxr-xr-x, whatever the installer's umask.
# Everything a library reads at run time lies in its own folder, found from where the library
# is loaded; run paths are relative ($ORIGIN): the tree works wherever it is put.
# Two components: `runtime` (the package qz) and `dev` (qz-dev).

include(CMakePackageConfigHelpers)

set(QZ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QZ)

# The Debian packages' names and version, the maintainer who signs them.
set(QZ_DEBIAN_REVISION 1)
set(QZ_DEBIAN_VERSION ${PROJECT_VERSION}-${QZ_DEBIAN_REVISION})
set(QZ_DEBIAN_MAINTAINER "QZ Packaging Team <packaging@qz-gis.org>" CACHE STRING
  "Maintainer of the Debian packages, as \"Name <address>\": the packager sets their own")

# ---- runtime

install(TARGETS qzplatform EXPORT QZTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  PERMISSIONS ${QZ_SHARED_OBJECT_PERMISSIONS})

get_property(qz_deliverables GLOBAL PROPERTY QZ_DELIVERABLES)
install(TARGETS ${qz_deliverables} LIBRARY DESTINATION ${QZ_INSTALL_MODULEDIR} COMPONENT runtime
  PERMISSIONS ${QZ_SHARED_OBJECT_PERMISSIONS})
# Installed beside each other, one folder below the platform library they load.
foreach(library IN LISTS qz_deliverables)
  qz_install_run_path(${library} ${QZ_INSTALL_MODULEDIR} "$ORIGIN/${QZ_LIBDIR_FROM_MODULEDIR}" LIBRARIES qzplatform)
endforeach()
# The data server copies its template beside itself for each database it opens, and reads
# the coordinate systems from the catalogue folder beside itself (as do the dialogs).
install(FILES $<TARGET_FILE_DIR:QZGDO>/QZGDO_DummyCS.mdb DESTINATION ${QZ_INSTALL_MODULEDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_BINARY_DIR}/catalog/ DESTINATION ${QZ_INSTALL_MODULEDIR}/EPSG COMPONENT runtime
  FILES_MATCHING PATTERN "EPSG*.CSF")

install(TARGETS gmhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
qz_install_run_path(gmhost ${CMAKE_INSTALL_BINDIR} "$ORIGIN/${QZ_LIBDIR_FROM_BINDIR}" LIBRARIES qzplatform)
qz_gzip(${PROJECT_SOURCE_DIR}/tools/gmhost/gmhost.1 ${PROJECT_BINARY_DIR}/man/gmhost.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/gmhost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

# Each package's copyright file and Debian changelog, where Debian looks for them.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
qz_gzip(${PROJECT_BINARY_DIR}/debian/changelog.Debian ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
foreach(component runtime dev)
  if(component STREQUAL "runtime")
    set(package qz)
  else()
    set(package qz-dev)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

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

# ---- Debian packages: qz (runtime) and qz-dev, from this build. `scripts/install-check.sh`
# checks them with lintian; the tags it lets pass are in scripts/lintian-allowed.txt.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qz)
set(CPACK_PACKAGE_VENDOR "QZ")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped; the debug information is not packaged (no -dbgsym package).
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QZ_DEBIAN_REVISION})
# gzip: xz takes minutes over the objects of a sanitizer build, one core at a time.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QZ_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME qz)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME qz-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Synopsis, then the extended description (lines of at most 80 characters).
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "extension libraries of a desktop GIS host, for Linux
Seven in-process COM libraries that extend a desktop GIS host: a data server
over GeoPackage, SQL Server, Access and Oracle stores, its connection and query
pages, and five command libraries. The command-line host gmhost registers them
in the per-user registry and reads feature classes through the data server.")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files for clients of the QZ libraries
The interface headers, the link library of the platform library, a pkg-config
file and a CMake package: what a client needs to load the QZ libraries through
the registry (COM activation, OLE Automation types, the GDO interfaces).")
# The packages of the shared libraries the objects need (SQLite, GEOS, GDAL, PROJ, the C++ run
# time), with the versions dpkg-shlibdeps gives: cmake/QzCPackProject.cmake sets them when
# cpack runs. Nothing is loaded by name at run time.
# The platform library in the library folder of qz itself, not in a package libqzplatform1 of
# its own as Debian's policy would have it: qz alone, installed from its file, is the whole
# system. A shlibs entry ("libqzplatform 1 qz (>= 1.0.0-1)") for each packaged object with a
# versioned SONAME, for packages linking it (cmake/QzCPackProject.cmake), and the linker
# cache refreshed by a trigger when the package comes and goes (CPack's own shlibs would
# call ldconfig from maintainer scripts, which Debian no longer wants).
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_QZ_SHLIBS ${PROJECT_BINARY_DIR}/debian/shlibs)
set(CPACK_QZ_DEBIAN_VERSION ${QZ_DEBIAN_VERSION})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QzCPackProject.cmake)
set(CPACK_QZ_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_QZ_PACKAGED_OBJECTS ${PROJECT_BINARY_DIR}/QzPackagedObjects.txt)
set(qz_objects $<TARGET_FILE:gmhost> $<TARGET_FILE:qzplatform> $<TARGET_FILE:qzclient>)
foreach(library IN LISTS qz_deliverables)
  list(APPEND qz_objects $<TARGET_FILE:${library}>)
endforeach()
list(JOIN qz_objects "\n" qz_objects)
file(GENERATE OUTPUT ${CPACK_QZ_PACKAGED_OBJECTS} CONTENT "${qz_objects}\n")
include(CPack)
