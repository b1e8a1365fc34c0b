# Run by CTest before the tests (see quon_register_tests in tests/CMakeLists.txt): lists
# the tests of a GoogleTest program and registers them with CTest. In the mode "suite"
# each suite becomes one CTest test that runs the suite's tests in one process: a process
# of a sanitizer build takes about a second to start and end, and one per test cost more
# than the tests themselves. In the mode "test" (the plays, each long and starting the
# game itself) each test is one CTest test, weighted so that CTest starts them first.
#
# In: EXECUTABLE, TESTS_FILE, MODE, LABEL, TIMEOUT (for each test), ENVIRONMENT (a list
# written with "|" between its entries).
cmake_policy(VERSION 3.25)

execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_VARIABLE errors)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${listed}): ${errors}")
endif()
string(REPLACE "|" ";" environment "${ENVIRONMENT}")

# A suite line starts in the first column and ends with a dot; its tests follow it,
# indented. Either may carry a comment (the parameter of a parameterised test).
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_${suite} "")
  elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
    list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

function(register name filter count timeout cost)
  string(APPEND content
    "add_test([=[${name}]=] [==[${EXECUTABLE}]==] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES LABELS [=[${LABEL}]=] TIMEOUT ${timeout} COST ${cost}")
  if(environment)
    string(APPEND content " ENVIRONMENT [=[${environment}]=]")
  endif()
  set(content "${content})\n" PARENT_SCOPE)
endfunction()

set(content "")
foreach(suite IN LISTS suites)
  list(LENGTH tests_${suite} count)
  if(MODE STREQUAL "test")
    foreach(name IN LISTS tests_${suite})
      register("${suite}.${name}" "${suite}.${name}" 1 ${TIMEOUT} 1000)
    endforeach()
  else()
    math(EXPR timeout "${TIMEOUT} * ${count}")
    register("${suite}" "${suite}.*" ${count} ${timeout} ${count})
  endif()
endforeach()
file(WRITE "${TESTS_FILE}" "${content}")
