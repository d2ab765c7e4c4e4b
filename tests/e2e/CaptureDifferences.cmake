# The capture-differences command through gmhost run over GeoPackages ogr2ogr writes.
qz_gtest(gmhost_capturedifferences_test
  SOURCES GmHostCaptureDifferencesTest.cpp GmHostEditsAsGdalTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qzplatform)
if(TARGET gmhost_capturedifferences_test)
  add_dependencies(gmhost_capturedifferences_test QZGMVevaDevev QZGDO gmhost)
  target_compile_definitions(gmhost_capturedifferences_test PRIVATE
    QZ_TOPOLOGY_LIBRARY="$<TARGET_FILE:QZGMVevaDevev>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples")
endif()
qz_test_registry(gmhost_capturedifferences_test QZGDO QZGMVevaDevev)

# The same over classes of any kind that GDAL's Python bindings write, GDAL the oracle of what
# the target holds and the box naming every record not carried whole.
qz_gtest(gmhost_capturedifferences_kinds_test
  SOURCES GmHostCaptureKindsTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qzplatform)
if(TARGET gmhost_capturedifferences_kinds_test)
  add_dependencies(gmhost_capturedifferences_kinds_test QZGMVevaDevev QZGDO gmhost)
  target_compile_definitions(gmhost_capturedifferences_kinds_test PRIVATE
    QZ_TOPOLOGY_LIBRARY="$<TARGET_FILE:QZGMVevaDevev>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(gmhost_capturedifferences_kinds_test QZGDO QZGMVevaDevev)
