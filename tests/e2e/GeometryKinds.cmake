# GeoPackage geometries of every kind GDAL writes, read through gmhost and written through
# GDO, with GDAL's CSV and validator as the oracles.
qz_gtest(geometry_kinds_test SOURCES GeometryKindsTest.cpp LIBS qz_gmhost)
if(TARGET geometry_kinds_test)
  add_dependencies(geometry_kinds_test QZGDO gmhost)
  target_compile_definitions(geometry_kinds_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(geometry_kinds_test QZGDO)
