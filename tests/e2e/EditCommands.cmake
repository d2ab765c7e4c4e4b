# The editing commands of GMOrvada through the command-line host over the SQL Server data server.
qz_gtest(gmhost_edit_commands_test
  SOURCES GmHostEditCommandsTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qz_server qz_dac qzplatform)
if(TARGET gmhost_edit_commands_test)
  add_dependencies(gmhost_edit_commands_test GMOrvada QZGDO gmhost qz_catalog_files)
  target_compile_definitions(gmhost_edit_commands_test PRIVATE
    GMORVADA_LIBRARY="$<TARGET_FILE:GMOrvada>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_CATALOG_DIR="${PROJECT_BINARY_DIR}/catalog")
endif()
qz_test_registry(gmhost_edit_commands_test QZGDO GMOrvada)

# The geometry-difference display over a GeoPackage ogr2ogr writes, and its sample through gmhost.
qz_gtest(gmhost_zeigedifferenz_test
  SOURCES GmHostZeigeDifferenzTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qz_orvada qz_host qzplatform)
if(TARGET gmhost_zeigedifferenz_test)
  add_dependencies(gmhost_zeigedifferenz_test GMOrvada QZGDO gmhost qz_catalog_files)
  target_compile_definitions(gmhost_zeigedifferenz_test PRIVATE
    GMORVADA_LIBRARY="$<TARGET_FILE:GMOrvada>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_CATALOG_DIR="${PROJECT_BINARY_DIR}/catalog"
    QZ_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples")
endif()
qz_test_registry(gmhost_zeigedifferenz_test QZGDO)
