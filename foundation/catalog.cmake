# The coordinate-system catalogue over the host's coordinate-system object.
qz_static_library(qz_catalog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KoordinatensystemKatalog.cpp
  LIBS qz_arrays qz_utilities qz_dac qzplatform)
