# The registry hives, compiled into libqzplatform.so. List a file here once it compiles.
list(APPEND QZ_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RegistryKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiveFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
)
