qz_static_library(qz_geometry
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WinkelDrehen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeometryUtilities.cpp)
