# Text, number, file, line-reader, world-file and variant routines.
qz_static_library(qz_utilities
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StringDatei.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileStreamLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrukturHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Variants_QZ.cpp
  LIBS qzplatform)
