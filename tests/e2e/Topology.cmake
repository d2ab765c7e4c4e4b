# The topology command library, registered into a fresh registry and driven as the host drives
# the command libraries.
qz_gtest(topology_commands_e2e_test
  SOURCES TopologyCommandsTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qz_host qzplatform)
if(TARGET topology_commands_e2e_test)
  add_dependencies(topology_commands_e2e_test QZGMVevaDevev)
  target_compile_definitions(topology_commands_e2e_test PRIVATE QZ_TOPOLOGY_LIBRARY="$<TARGET_FILE:QZGMVevaDevev>")
endif()
