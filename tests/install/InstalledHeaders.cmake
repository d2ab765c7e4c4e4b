# cmake -DBUILD_DIR=<build> -DWORK_DIR=<folder> -DCXX=<compiler> -P InstalledHeaders.cmake
# Installs the development part of the build into WORK_DIR and compiles a translation unit that
# includes every installed header, with only the installed include folder on the path: a header
# that includes one left out of the installation fails here.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component dev --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing the development part failed")
endif()
set(include_dir ${WORK_DIR}/prefix/include/qz)
file(GLOB_RECURSE headers RELATIVE ${include_dir} ${include_dir}/*.h)
if(NOT headers)
  message(FATAL_ERROR "no header installed under ${include_dir}")
endif()
set(unit ${WORK_DIR}/all-headers.cpp)
file(WRITE ${unit} "")
foreach(header IN LISTS headers)
  file(APPEND ${unit} "#include \"${header}\"\n")
endforeach()
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${include_dir} ${unit}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed headers do not compile with nothing else on the path:\n${errors}")
endif()
list(LENGTH headers count)
message(STATUS "${count} installed headers compile with nothing else on the path")
