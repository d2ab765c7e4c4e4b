# `oracle-store --replace` failing midway, and going through.
qz_gtest(gmhost_oracle_replace_test SOURCES GmHostOracleReplaceTest.cpp LIBS qz_server qzplatform)
if(TARGET gmhost_oracle_replace_test)
  add_dependencies(gmhost_oracle_replace_test QZGDO gmhost)
  target_compile_definitions(gmhost_oracle_replace_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(gmhost_oracle_replace_test QZGDO)
