qz_static_library(qz_blob
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GeometryBlob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeometryBlobReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeometryBlobWriter.cpp)
