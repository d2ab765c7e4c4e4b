# GMOrvada's temporal-product commands over a GeoPackage: registered and loaded as the host
# loads them, the host built in the test's process; one run through `gmhost run`.
qz_gtest(orvada_e2e_test
  SOURCES OrvadaHoleAuswahlTest.cpp OrvadaObjektAnalyseTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qz_host qz_server qz_dac qzplatform)
if(TARGET orvada_e2e_test)
  add_dependencies(orvada_e2e_test GMOrvada QZGDO gmhost qz_catalog_files)
  target_compile_definitions(orvada_e2e_test PRIVATE
    GMORVADA_LIBRARY="$<TARGET_FILE:GMOrvada>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_CATALOG_DIR="${PROJECT_BINARY_DIR}/catalog"
    QZ_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples")
endif()
qz_test_registry(orvada_e2e_test QZGDO GMOrvada)

# The commands that hand selections and connections to the outside temporal application through
# `gmhost run` over the SQL Server data server on its stand-in (and a GeoPackage beside it).
qz_gtest(orvada_transfer_e2e_test
  SOURCES GmHostOrvadaTransferTest.cpp GmHostOrvadaEditStateTest.cpp GmHostSelectedObjectsTest.cpp GmHostOrvadaMissingTest.cpp
    ../platform/registry/RegistryTestSupport.cpp
  LIBS qz_server qz_dac qzplatform)
if(TARGET orvada_transfer_e2e_test)
  add_dependencies(orvada_transfer_e2e_test GMOrvada QZGDO gmhost qz_catalog_files)
  target_compile_definitions(orvada_transfer_e2e_test PRIVATE
    GMORVADA_LIBRARY="$<TARGET_FILE:GMOrvada>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_CATALOG_DIR="${PROJECT_BINARY_DIR}/catalog")
endif()
qz_test_registry(orvada_transfer_e2e_test QZGDO GMOrvada)
