# The SQL Server geometry writer: GeoMedia blobs into SQL Server's own serialisation and
# the side columns of a geometry column. GEOS decides which values carry the valid bit.
find_library(QZ_GEOS_C_LIBRARY geos_c REQUIRED)
qz_static_library(qz_sqlserver_writer
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SQLGeometryValidity.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SQLWriterStruktur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BlobWriterSQL.cpp
  LIBS qz_formats qz_utilities qz_dac qzplatform ${QZ_GEOS_C_LIBRARY})
