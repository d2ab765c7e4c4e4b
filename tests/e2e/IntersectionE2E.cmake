# The intersection command run by `gmhost run` on GeoPackage files written by ogr2ogr; its
# output read with SpatiaLite and checked against GEOS.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GEOS IMPORTED_TARGET geos)
endif()
if(TARGET PkgConfig::GEOS)
  qz_gtest(gmhost_intersection_test
    SOURCES GmHostIntersectionTest.cpp ../platform/registry/RegistryTestSupport.cpp
    LIBS qzplatform SQLite::SQLite3 PkgConfig::GEOS)
endif()
if(TARGET gmhost_intersection_test)
  add_dependencies(gmhost_intersection_test QZGDO QZGMVevaDevev gmhost)
  target_compile_definitions(gmhost_intersection_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>" QZ_TOPOLOGY_LIBRARY="$<TARGET_FILE:QZGMVevaDevev>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
endif()
qz_test_registry(gmhost_intersection_test QZGDO QZGMVevaDevev)
