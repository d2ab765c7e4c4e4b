# The segment network.
qz_static_library(qz_vektor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VektorArray.cpp
  LIBS qz_stores)
