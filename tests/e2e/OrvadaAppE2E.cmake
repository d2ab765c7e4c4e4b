# The commands that hand selections and connections to the outside temporal application, run
# by `gmhost run` from GMOrvada's library over the fake data server.
qz_gtest(orvada_app_e2e_test
  SOURCES GmHostOrvadaAppTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qzplatform)
if(TARGET orvada_app_e2e_test)
  add_dependencies(orvada_app_e2e_test GMOrvada QZFakeGDO gmhost)
  target_compile_definitions(orvada_app_e2e_test PRIVATE
    GMORVADA_LIBRARY="$<TARGET_FILE:GMOrvada>"
    QZ_FAKE_GDO="$<TARGET_FILE:QZFakeGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(orvada_app_e2e_test QZFakeGDO GMOrvada)
