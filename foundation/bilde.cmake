# Formation of areas and lines from the segment network.
qz_static_library(qz_bilde
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Bildung.cpp
  LIBS qz_vektor qz_stores)
