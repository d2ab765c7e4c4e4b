# The README's example command lines, and the numbers the commands' forms show as defaults, run
# as users run them: from a folder laid out as the checkout after `make demo`, under English and
# German locales.
set(QZ_README_LIBRARIES QZGDO QZGDODialogs GMOrvada QZGMVevaDevev QZVEROdove QZInsertImageByCoord QZExportShape)
set(QZ_README_LIBRARY_FILES)
foreach(library IN LISTS QZ_README_LIBRARIES)
  list(APPEND QZ_README_LIBRARY_FILES "$<TARGET_FILE:${library}>")
endforeach()
list(JOIN QZ_README_LIBRARY_FILES ":" QZ_README_LIBRARY_FILES)
qz_gtest(readme_examples_e2e_test SOURCES ReadmeExamplesTest.cpp LIBS qzplatform)
qz_gtest(form_defaults_e2e_test SOURCES FormDefaultsLocaleTest.cpp LIBS qz_topology qz_orvada qzplatform)
foreach(test readme_examples_e2e_test form_defaults_e2e_test)
  if(TARGET ${test})
    add_dependencies(${test} ${QZ_README_LIBRARIES} gmhost demo-edit qz_catalog_files parcelsearch_sample
                     sqlserver_sample_server)
    target_compile_definitions(${test} PRIVATE
      QZ_GMHOST="$<TARGET_FILE:gmhost>" QZ_DEMO_EDIT="$<TARGET_FILE:demo-edit>"
      QZ_SEVEN_LIBRARIES="${QZ_README_LIBRARY_FILES}")
    qz_test_registry(${test} ${QZ_README_LIBRARIES})
  endif()
endforeach()
