# Readers and writers between storage formats and the geometry stores: the loader and
# writer bases, the GeoMedia blob reader and builders, and WKB.
qz_static_library(qz_formats
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoaderStruktur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WriterStruktur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GMGeometrie.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BlobLoaderStruktur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WKBLoaderStruktur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WKBWriterStruktur.cpp
  LIBS qz_stores qz_vektor qz_blob qz_geometry qzplatform)
