# Hostile GeoPackages (a part of the file holding a payload) through every road a user takes:
# gmhost info and read, an edit through the client library, a command that edits.
find_package(SQLite3 REQUIRED)
# The library a payload asks to load, which marks its loading. Built plain, without the
# sanitizers, so that any program may load it: gmhost of this build and the sqlite3 shell alike.
add_library(qz_load_marker MODULE support/LoadMarker.c)
set_target_properties(qz_load_marker PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
qz_gtest(gmhost_hostile_files_e2e_test SOURCES GmHostHostileFilesTest.cpp LIBS SQLite::SQLite3 qzplatform)
if(TARGET gmhost_hostile_files_e2e_test)
  add_dependencies(gmhost_hostile_files_e2e_test QZGDO QZGMVevaDevev gmhost qz_load_marker)
  target_compile_definitions(gmhost_hostile_files_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_TOPOLOGY_LIBRARY="$<TARGET_FILE:QZGMVevaDevev>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>"
    QZ_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples"
    QZ_LOAD_MARKER_LIBRARY="$<TARGET_FILE:qz_load_marker>")
endif()
qz_test_registry(gmhost_hostile_files_e2e_test QZGDO QZGMVevaDevev)
