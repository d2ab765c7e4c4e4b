# The point, area and polyline stores.
qz_static_library(qz_stores
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PunktArray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PolyArray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PolylineArray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TeilRechtsIndex.cpp
  LIBS qz_arrays qz_geometry qz_coordinates)
