# The headless forms and controls, the UI responder and the form driver, compiled into
# libqzplatform.so (one window table and one focus per process). The data controls, which
# sit on platform/dac, are the static library qz_vcldb (CMakeLists.txt).
list(APPEND QZ_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/forms/Classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/Controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/Forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/UIResponder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/Dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/StdCtrls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/Buttons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/CheckLst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/Grids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/ExtCtrls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/ComCtrls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/ValEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/FormDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/Graphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forms/Clipboard.cpp
)
