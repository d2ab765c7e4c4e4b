# The Access data server of the built library on the warehouse fixture, created through a
# fresh registry as the host creates it.
find_package(SQLite3 REQUIRED)
qz_gtest(access_e2e_test
  SOURCES AccessE2ETest.cpp ../platform/registry/RegistryTestSupport.cpp ../fixtures/access/AccessWarehouse.cpp
  LIBS qz_qzgdo_tlb qz_host qz_ado qz_blob qzplatform SQLite::SQLite3)
if(TARGET access_e2e_test)
  add_dependencies(access_e2e_test QZGDO QZGDO_DummyCS gmhost)
  target_compile_definitions(access_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(access_e2e_test QZGDO)
