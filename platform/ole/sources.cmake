# OLE Automation values and the COM runtime, compiled into libqzplatform.so.
# List a file here once it compiles.
list(APPEND QZ_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BstrMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaledNumber.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariantText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariantConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariantCompare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecimalConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComPtr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DispatchTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DispatchCall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeLibraryCatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Activation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunningObjectTable.cpp
)
