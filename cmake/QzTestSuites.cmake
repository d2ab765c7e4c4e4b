# Run by the build after a test program is linked: writes OUT, which registers one CTest test
# per GoogleTest suite of EXE (its cases run in one process, in the order they are declared).
# Cases of a suite share what the suite sets up once — libraries loaded, fixture files made —
# which per-case processes paid again for every case.
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" OUTPUT_VARIABLE listed RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listed}")
endif()
# The parameter comments ("  # GetParam() = ...") may hold anything, a list separator too.
string(REGEX REPLACE "  #[^\n]*" "" listed "${listed}")
string(REPLACE ";" "" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line is the one not indented, "Name." (with its instantiation's prefix); other
  # lines are its cases and what the program says before the list.
  if(NOT line MATCHES "^([^ ]+)\\.$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  string(APPEND script
    "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " ENVIRONMENT [==[${ENVIRONMENT};QZ_LOCALE=${LOCALE}]==])\n")
endforeach()
file(WRITE "${OUT}" "${script}")
