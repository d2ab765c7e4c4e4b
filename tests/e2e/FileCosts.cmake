# What a GeoPackage from outside may cost (nesting, the log, memory, the time of one call,
# shadow-table triggers, an interrupted edit), through gmhost and the demo's edit.
find_package(SQLite3 REQUIRED)
qz_gtest(gmhost_file_costs_e2e_test SOURCES GmHostFileCostsTest.cpp LIBS SQLite::SQLite3 qzplatform)
if(TARGET gmhost_file_costs_e2e_test)
  add_dependencies(gmhost_file_costs_e2e_test QZGDO gmhost demo-edit)
  target_compile_definitions(gmhost_file_costs_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>"
    QZ_DEMO_EDIT="$<TARGET_FILE:demo-edit>")
endif()
qz_test_registry(gmhost_file_costs_e2e_test QZGDO)
