# Numbers typed as text under each locale, through every road into a store: gmhost run's edit
# step and the example client over a GeoPackage, and the Access, SQL Server and Oracle back ends
# of the built data server.
find_package(SQLite3 REQUIRED)
qz_gtest(typed_numbers_e2e_test
  SOURCES TypedNumbersRunTest.cpp TypedNumbersServersTest.cpp ../platform/registry/RegistryTestSupport.cpp
          ../fixtures/access/AccessWarehouse.cpp
  LIBS qz_host qz_ado qz_oracle qz_server qz_dac qz_blob qz_util qzplatform SQLite::SQLite3)
if(TARGET typed_numbers_e2e_test)
  add_dependencies(typed_numbers_e2e_test QZGDO QZGDO_DummyCS QZE2ECommands gmhost client-edit)
  target_compile_definitions(typed_numbers_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZE2E_COMMANDS="$<TARGET_FILE:QZE2ECommands>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>"
    QZ_CLIENT_EDIT="$<TARGET_FILE:client-edit>")
endif()
qz_test_registry(typed_numbers_e2e_test QZGDO QZE2ECommands)
