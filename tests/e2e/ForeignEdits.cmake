# GeoPackages of other writers edited through the capture-differences command and a GDO
# recordset, with GDAL's own edit of the same change as the oracle.
qz_gtest(foreign_edits_test SOURCES ForeignEditsTest.cpp LIBS qz_gmhost)
if(TARGET foreign_edits_test)
  add_dependencies(foreign_edits_test QZGDO QZGMVevaDevev gmhost)
  target_compile_definitions(foreign_edits_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>" QZ_TOPOLOGY_LIBRARY="$<TARGET_FILE:QZGMVevaDevev>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(foreign_edits_test QZGDO QZGMVevaDevev)
