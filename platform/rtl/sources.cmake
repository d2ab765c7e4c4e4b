# The runtime library, compiled into libqzplatform.so. List a file here once it compiles.
list(APPEND QZ_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormatSettings.cpp
)
