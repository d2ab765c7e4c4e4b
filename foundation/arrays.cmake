# The fixed-record arrays and their sorts and searches.
qz_static_library(qz_arrays
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TArray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIDArray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TArrayWithString.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TStrukturArray.cpp
  LIBS qzplatform)
