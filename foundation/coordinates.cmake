qz_static_library(qz_coordinates
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Koordinatensystem.cpp
  LIBS qz_geometry)
