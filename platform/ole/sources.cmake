# OLE Automation values and the COM runtime, compiled into libqzplatform.so.
# List a file here once it compiles.
list(APPEND QZ_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/values/Bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values/BstrMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values/SafeArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values/Variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values/ScaledNumber.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values/VariantText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values/VariantConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VariantCompare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values/DecimalConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/types/ComPtr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects/ErrorInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects/DispatchTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects/DispatchCall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects/TypeInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects/TypeLibraryCatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects/ConnectionPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/activation/Activation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/activation/RunningObjectTable.cpp
)
