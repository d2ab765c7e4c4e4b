# gmhost as a user drives it from a shell: help, read's --limit and --fid beside ogr2ogr, exit
# statuses, a reader that does not read, the number of writes, names with control characters,
# real Access files; and `oracle-store --replace` failing midway.
find_package(SQLite3 REQUIRED)
qz_gtest(gmhost_cases_test SOURCES GmHostCasesTest.cpp GmHostCsvTest.cpp LIBS SQLite::SQLite3)
if(TARGET gmhost_cases_test)
  add_dependencies(gmhost_cases_test QZGDO gmhost access_sample)
  target_compile_definitions(gmhost_cases_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>"
    QZ_ACCESS_SAMPLE="${PROJECT_BINARY_DIR}/samples/access/kataster.mdb")
endif()
qz_test_registry(gmhost_cases_test QZGDO)

qz_gtest(gmhost_oracle_replace_test SOURCES GmHostOracleReplaceTest.cpp LIBS qz_server qzplatform)
if(TARGET gmhost_oracle_replace_test)
  add_dependencies(gmhost_oracle_replace_test QZGDO gmhost)
  target_compile_definitions(gmhost_oracle_replace_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(gmhost_oracle_replace_test QZGDO)
