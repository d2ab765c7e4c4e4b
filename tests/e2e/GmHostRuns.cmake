# `gmhost run` playing forms and sessions of commands. A small command library whose commands
# show a modal form and a modeless tool window, driven by scripts through the command-line host.
qz_static_library(qz_e2e_form_commands SOURCES forms/FormCommands.cpp LIBS qz_gmsupport qz_comserver)
qz_deliverable(QZE2EForms SOURCES forms/QZE2EForms.cpp CLASSES qz_e2e_form_commands)

qz_gtest(gmhost_forms_test
  SOURCES GmHostFormsTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qzplatform)
if(TARGET gmhost_forms_test)
  add_dependencies(gmhost_forms_test QZE2EForms QZE2ECommands QZFakeGDO gmhost)
  target_compile_definitions(gmhost_forms_test PRIVATE
    QZE2E_FORMS="$<TARGET_FILE:QZE2EForms>"
    QZE2E_COMMANDS="$<TARGET_FILE:QZE2ECommands>"
    QZ_FAKE_GDO="$<TARGET_FILE:QZFakeGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>")
endif()
qz_test_registry(gmhost_forms_test QZFakeGDO QZE2ECommands QZE2EForms)

# Which editing commands the host may offer after each step of a session, through gmhost.
qz_gtest(gmhost_edit_enabling_test
  SOURCES GmHostEditEnablingTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qz_server qz_dac qzplatform)
if(TARGET gmhost_edit_enabling_test)
  add_dependencies(gmhost_edit_enabling_test GMOrvada QZGDO gmhost qz_catalog_files)
  target_compile_definitions(gmhost_edit_enabling_test PRIVATE
    GMORVADA_LIBRARY="$<TARGET_FILE:GMOrvada>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_CATALOG_DIR="${PROJECT_BINARY_DIR}/catalog")
endif()
qz_test_registry(gmhost_edit_enabling_test QZGDO GMOrvada)

# The geometry-difference display through gmhost, its tool window clicked through by the script.
qz_gtest(gmhost_zeigedifferenz_run_test
  SOURCES GmHostZeigeDifferenzRunTest.cpp ../platform/registry/RegistryTestSupport.cpp
  LIBS qzplatform)
if(TARGET gmhost_zeigedifferenz_run_test)
  add_dependencies(gmhost_zeigedifferenz_run_test GMOrvada QZGDO gmhost qz_catalog_files)
  target_compile_definitions(gmhost_zeigedifferenz_run_test PRIVATE
    GMORVADA_LIBRARY="$<TARGET_FILE:GMOrvada>" QZGDO_LIBRARY="$<TARGET_FILE:QZGDO>"
    QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_CATALOG_DIR="${PROJECT_BINARY_DIR}/catalog")
endif()
qz_test_registry(gmhost_zeigedifferenz_run_test QZGDO GMOrvada)
