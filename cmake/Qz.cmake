# Project-wide compile settings and helper functions.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # A file compiled with a precompiled header is cached only when ccache may leave the
  # header's macros and time stamps out of what it compares.
  set(QZ_CCACHE env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${QZ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QZ_CCACHE})
endif()

# lld links the large test programs in about a third of the time GNU ld takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QZ_LINKER_LLD)
if(QZ_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Installed paths (bin, lib, include, share/man) by the GNU conventions, and the build tree's
# run paths relative to each object ($ORIGIN), so a build folder can be moved as a whole (an
# installed object's: qz_install_run_path below).
# On a multiarch system (Debian) the library folder is lib/<multiarch> under any prefix, not
# only under /usr as GNUInstallDirs chooses: one build is installed by `cmake --install` and
# packaged for /usr, and the relative run paths and gmhost's path to the libraries are fixed
# when it is configured. A build folder configured before with GNUInstallDirs' `lib` moves to
# it once; a libdir given on the first configure is kept.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{QZ_MULTIARCH_LIBDIR_CHOSEN})
  if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR}
     OR (DEFINED CACHE{_GNUInstallDirs_LAST_CMAKE_INSTALL_PREFIX} AND CMAKE_INSTALL_LIBDIR STREQUAL "lib"))
    set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (lib)" FORCE)
  endif()
  set(QZ_MULTIARCH_LIBDIR_CHOSEN ON CACHE INTERNAL "the library folder was chosen once")
endif()
include(GNUInstallDirs)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# qz_install_run_path(<target> <destination> <run path> LIBRARIES <library>...): <target>, which
# an install(TARGETS) before this call puts into <destination> (component runtime), finds the
# tree's shared libraries <library>... there by <run path> ("$ORIGIN/..."), in the build folder
# by the folders they are built in, relative to itself.
# The installed run path is written over the one the object was linked with, in its place, so
# that place must be as long. CMake, left to do that itself, pads the build folder's run path
# with empty members ("$ORIGIN/../../platform:::::::::", one `:` at the end at least), and the
# dynamic loader reads an empty member as the folder a program is started in: a library named
# like one it needs (libgdal.so.32) put there is loaded and run. So CMake links the object with
# the run path given here and leaves it alone at the install (BUILD_WITH_INSTALL_RPATH), and the
# room is made with slashes at the end of the last folder, which name the same folder. The run
# path ends in a slash in any case: GNU ld may keep a shorter name that ends like it in its last
# bytes, which the installed run path would overwrite. tests/install/RunPathTest.cpp refuses an
# empty or other relative member in the run path of any object of the build.
function(qz_install_run_path target destination installed)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  qz_output_folder(${target} own)
  set(members)
  foreach(library IN LISTS ARG_LIBRARIES)
    qz_output_folder(${library} folder)
    file(RELATIVE_PATH relative ${own} ${folder})
    if(relative STREQUAL "")
      list(APPEND members "$ORIGIN")
    else()
      list(APPEND members "$ORIGIN/${relative}")
    endif()
  endforeach()
  if(NOT members)
    message(FATAL_ERROR "qz_install_run_path(${target}): no LIBRARIES, whose folders its run path names")
  endif()
  list(JOIN members ":" built)
  string(APPEND built "/")
  string(LENGTH "${built}" length)
  string(LENGTH "${installed}" needed)
  while(length LESS needed)
    string(APPEND built "/")
    math(EXPR length "${length} + 1")
  endwhile()
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${built}")
  if(IS_ABSOLUTE "${destination}")
    set(file "\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>")
  else()
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  endif()
  install(CODE "file(RPATH_SET FILE \"${file}\" NEW_RPATH \"${installed}\")" COMPONENT runtime)
endfunction()

# qz_output_folder(<target> <variable>): the folder the build writes the file of <target> into.
function(qz_output_folder target variable)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  else()
    get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
  endif()
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  set(${variable} ${folder} PARENT_SCOPE)
endfunction()

# Folders an install creates are rwxr-xr-x whatever the umask (files get fixed modes anyway).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The mode of an installed shared object, as Debian wants it (not executable): install rules
# of libraries name it (PERMISSIONS).
set(QZ_SHARED_OBJECT_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# qz_gzip(<input> <output>): the file compressed as Debian wants documentation and manual
# pages (gzip -9n: no name or time stamp, the same bytes each time), written when the
# configure step runs and only when its bytes change.
function(qz_gzip input output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  get_filename_component(folder ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND gzip -9n -c ${input} OUTPUT_FILE ${output}.new RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${input} failed")
  endif()
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()

# The seven libraries and the files they read at run time lie together in a folder of their
# own under the library folder; the platform library, which clients link, in the library folder.
set(QZ_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/qz)
# Where an installed gmhost finds the seven libraries, relative to its own folder.
file(RELATIVE_PATH QZ_MODULEDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/qz)
# The run paths of the installed objects: the platform library seen from gmhost and from the seven.
file(RELATIVE_PATH QZ_LIBDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH QZ_LIBDIR_FROM_MODULEDIR ${CMAKE_INSTALL_FULL_LIBDIR}/qz ${CMAKE_INSTALL_FULL_LIBDIR})
string(REGEX REPLACE "/$" "" QZ_LIBDIR_FROM_MODULEDIR "${QZ_LIBDIR_FROM_MODULEDIR}")

# Debug information names the build folder ".": an installed object does not carry the path
# of the folder it was built in, and one that ccache compiled in another checkout's build
# folder says the same.
add_compile_options(-fdebug-prefix-map=${PROJECT_BINARY_DIR}=.)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

if(QZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers' data of every check holds addresses: a position-independent program has
  # millions of them to relocate each time it starts, which a run of the tests, starting
  # test programs and gmhost thousands of times, paid in minutes. Programs of this build
  # are linked at a fixed address; libraries cannot be.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  if(QZ_FUZZ)
    # The fuzz targets join this build: coverage counters only, no table of addresses
    # beside them, so every other program of the build starts as quickly.
    add_compile_options(-fsanitize-coverage=inline-8bit-counters)
  endif()
endif()

# The project version is what HoleDateiVersion reports for our libraries.
add_compile_definitions(QZ_VERSION_STRING="${PROJECT_VERSION}.0"
  QZ_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  QZ_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  QZ_VERSION_PATCH=${PROJECT_VERSION_PATCH})

# Warnings as errors on our own code only, under g++ and under clang (the build of CI). The
# build of the fuzz targets alone keeps them as warnings.
set(QZ_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wdouble-promotion -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports false -Wrestrict positives inside std::string at -O3 (GCC bug 105651), and
  # false bounds positives in the memcpy of an inlined string concatenation at -O2 and above,
  # the README's default build among them. Bounds are the sanitizer build's to check.
  list(APPEND QZ_WARNINGS -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
else()
  # The test tables initialise a named case's base without braces of its own, as C++ allows.
  list(APPEND QZ_WARNINGS -Wno-missing-braces)
endif()
if(QZ_FUZZ AND NOT QZ_SANITIZE)
  set(QZ_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wdouble-promotion)
  # Everything the fuzz targets link is instrumented for coverage and checked by the sanitizers.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# qz_target_defaults(<target>): our warnings and the repository root on the include path.
function(qz_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  else()
    target_compile_options(${target} PRIVATE ${QZ_WARNINGS})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  endif()
endfunction()

# qz_static_library(<name> SOURCES ... LIBS ...)
function(qz_static_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  qz_target_defaults(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# qz_test_suites(<target>): a CTest test for each GoogleTest suite of the test program, listed
# by the build once the program is linked (cmake/QzTestSuites.cmake).
# gmhost reports a step that takes long on standard error; on a busy machine (a sanitizer
# build, every test at once) any step may, and a case's standard error is to hold what the
# case is about. A case about that report sets the patience it wants for its own run.
# The cases are written in the settings of the system's users, German (Austria): numbers with a
# decimal comma, dates as 13.12.2026. Each test runs with QZ_LOCALE=de_AT, whatever the locale
# of the machine; a case about other locales sets its own (tests/support/ScopedLocale.h).
set(QZ_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QzTestSuites.cmake")
function(qz_test_suites target)
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DEXE=$<TARGET_FILE:${target}>" "-DOUT=${listed}"
            "-DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}" "-DENVIRONMENT=QZ_GMHOST_PATIENCE_MS=600000" "-DLOCALE=de_AT"
            -P "${QZ_TEST_SUITES_SCRIPT}"
    BYPRODUCTS "${listed}" VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${QZ_TEST_SUITES_SCRIPT}")
  # CTest reads the list when the program was built; before that the test says it was not.
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include}"
    "if(EXISTS [==[${listed}]==])\n  include([==[${listed}]==])\n"
    "else()\n  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# qz_test_pch(): the headers nearly every test file parses first (GoogleTest and the standard
# library), compiled once for all test programs; parsing them was half of a test file's
# compile time.
function(qz_test_pch)
  if(TARGET qz_test_pch)
    return()
  endif()
  set(source "${PROJECT_BINARY_DIR}/qz_test_pch.cpp")
  # Written once: a stub rewritten by every configure (each `make test` and `make demo`)
  # would be newer than its object, and compiled again each time.
  if(NOT EXISTS "${source}")
    file(WRITE "${source}" "")
  endif()
  add_library(qz_test_pch OBJECT "${source}")
  qz_target_defaults(qz_test_pch)
  # Compiled as the test programs are, position-independent executables (the compiler's
  # default here): GCC takes no header compiled for a shared library into them.
  set_target_properties(qz_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(qz_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(qz_test_pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <cstdint> <filesystem> <functional> <map> <memory> <set> <sstream> <string>
    <string_view> <utility> <vector>)
endfunction()

# qz_gtest(<name> SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
find_package(GTest QUIET)
function(qz_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT GTest_FOUND)
    message(WARNING "GoogleTest not found: ${name} is not built")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qz_target_defaults(${name})
  qz_test_pch()
  target_precompile_headers(${name} REUSE_FROM qz_test_pch)
  # qz_test_support (tests/support) is every test's: running programs, shared fixtures.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qz_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  qz_test_suites(${name})
endfunction()

# qz_test_registry(<test> <library>...): the registry that `gmhost register` of the libraries
# (targets, in this order) writes into an empty folder, made by the build under
# tests/registries/<library>+<library>... of the build folder and remade when gmhost or a
# library is. The test's cases copy it (tests/support/BuiltRegistry.h) instead of each
# registering the libraries again; a test that names no registry registers them itself.
function(qz_test_registry test)
  if(NOT TARGET ${test})
    return()
  endif()
  list(JOIN ARGN "+" name)
  string(MAKE_C_IDENTIFIER "qz_registry_${name}" made)
  if(NOT TARGET ${made})
    set(folder ${PROJECT_BINARY_DIR}/tests/registries/${name})
    set(script ${PROJECT_SOURCE_DIR}/tests/support/make-registry.sh)
    set(files)
    foreach(library IN LISTS ARGN)
      list(APPEND files $<TARGET_FILE:${library}>)
    endforeach()
    add_custom_command(
      OUTPUT ${folder}/made-from
      COMMAND ${script} ${folder} $<TARGET_FILE:gmhost> ${files}
      DEPENDS ${script} gmhost ${ARGN}
      COMMENT "Registering ${name} for the tests"
      VERBATIM)
    add_custom_target(${made} DEPENDS ${folder}/made-from)
  endif()
  add_dependencies(${test} ${made})
endfunction()

# qz_benchmark(<name> SOURCES ... LIBS ...)
find_package(benchmark QUIET)
function(qz_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QZ_BENCH OR NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qz_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# qz_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, built with clang and QZ_FUZZ=ON.
function(qz_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QZ_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qz_target_defaults(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# qz_add_subfolders(): every child folder that has a CMakeLists.txt joins the build, so a
# unit or a test folder can land on its own.
function(qz_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
