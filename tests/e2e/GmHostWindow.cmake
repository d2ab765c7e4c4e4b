# `gmhost read --bbox` on files with windows and geometries without area, and on files made to
# mislead a window filter, against GDAL's spatial filter.
find_package(SQLite3 REQUIRED)
qz_gtest(gmhost_window_test
  SOURCES GmHostWindowTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qzplatform SQLite::SQLite3)
if(TARGET gmhost_window_test)
  add_dependencies(gmhost_window_test QZGDO gmhost)
  target_compile_definitions(gmhost_window_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>" QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(gmhost_window_test QZGDO)
