# The main job (gmhost info and read) over GeoPackage files that ogr2ogr writes from the
# fixtures, compared with what GDAL reads.
find_package(SQLite3 REQUIRED)
qz_gtest(mainjob_test SOURCES MainJobTest.cpp LIBS SQLite::SQLite3)
if(TARGET mainjob_test)
  add_dependencies(mainjob_test QZGDO gmhost demo-edit access_sample)
  target_compile_definitions(mainjob_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>"
    QZ_DEMO_EDIT="$<TARGET_FILE:demo-edit>"
    QZ_ACCESS_SAMPLE="${PROJECT_BINARY_DIR}/samples/access/kataster.mdb")
endif()
qz_test_registry(mainjob_test QZGDO)

# The main job where the work can take any time or the output cannot be written.
qz_gtest(mainjob_stop_test SOURCES MainJobStopTest.cpp LIBS SQLite::SQLite3)
if(TARGET mainjob_stop_test)
  add_dependencies(mainjob_stop_test QZGDO gmhost)
  target_compile_definitions(mainjob_stop_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(mainjob_stop_test QZGDO)

# GeoPackages of other writers (keys of several columns or none, views, values of another
# type than their column's, long names, BLOB columns) read through gmhost beside GDAL.
qz_gtest(foreign_geopackages_e2e_test SOURCES ForeignGeoPackagesTest.cpp LIBS SQLite::SQLite3)
if(TARGET foreign_geopackages_e2e_test)
  add_dependencies(foreign_geopackages_e2e_test QZGDO gmhost)
  target_compile_definitions(foreign_geopackages_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(foreign_geopackages_e2e_test QZGDO)

# Files another program holds (reported as locked, the wait stopped by Ctrl-C and --timeout)
# and views the connection cannot describe, through gmhost.
qz_gtest(gmhost_file_troubles_e2e_test SOURCES GmHostFileTroublesTest.cpp LIBS SQLite::SQLite3)
if(TARGET gmhost_file_troubles_e2e_test)
  add_dependencies(gmhost_file_troubles_e2e_test QZGDO gmhost)
  target_compile_definitions(gmhost_file_troubles_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(gmhost_file_troubles_e2e_test QZGDO)

# What gmhost says when the temporary folder or the registry folder cannot be written, or the
# registry names a library that is gone: once, naming the folder or file and what to do.
qz_gtest(gmhost_environment_messages_e2e_test SOURCES GmHostEnvironmentMessagesTest.cpp LIBS SQLite::SQLite3)
if(TARGET gmhost_environment_messages_e2e_test)
  add_dependencies(gmhost_environment_messages_e2e_test QZGDO gmhost)
  target_compile_definitions(gmhost_environment_messages_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(gmhost_environment_messages_e2e_test QZGDO)

# What a newcomer meets: the messages of a registry without the data server and their advice,
# names escaped in every error, the help texts, and --memory-limit reaching the libraries
# gmhost loads (a library that writes what its environment held as it is loaded, built plain
# so that a build with the sanitizers loads it too).
add_library(qz_environment_marker MODULE support/EnvironmentMarker.c)
set_target_properties(qz_environment_marker PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
qz_gtest(gmhost_newcomer_messages_e2e_test SOURCES GmHostNewcomerMessagesTest.cpp LIBS SQLite::SQLite3)
if(TARGET gmhost_newcomer_messages_e2e_test)
  add_dependencies(gmhost_newcomer_messages_e2e_test QZGDO gmhost qz_environment_marker)
  target_compile_definitions(gmhost_newcomer_messages_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>"
    QZ_ENVIRONMENT_MARKER_LIBRARY="$<TARGET_FILE:qz_environment_marker>")
endif()
qz_test_registry(gmhost_newcomer_messages_e2e_test QZGDO)

# The data server's temporary files, which no run leaves behind however it ends; a client that
# forgets to close its database (a client as samples/client-read, seeing the installed interface).
add_executable(forgetful-client support/ForgetfulClient.cpp)
qz_target_defaults(forgetful-client)
target_link_libraries(forgetful-client PRIVATE qzplatform)
qz_gtest(temporary_files_left_e2e_test SOURCES TemporaryFilesLeftTest.cpp LIBS SQLite::SQLite3)
if(TARGET temporary_files_left_e2e_test)
  add_dependencies(temporary_files_left_e2e_test QZGDO gmhost forgetful-client)
  target_compile_definitions(temporary_files_left_e2e_test PRIVATE
    QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>"
    QZ_FORGETFUL_CLIENT="$<TARGET_FILE:forgetful-client>")
endif()
qz_test_registry(temporary_files_left_e2e_test QZGDO)
