# Configures the edge fixture (fixture/) with PLANT and KNOWN in a fresh WORK folder, builds it and
# runs its library_link_edges test. Passes only when the first step expected to fail does
# (EXPECT: configure_fails, check_fails or passes) and the output holds each '|'-separated TEXTS.
# Also needs KEL_ROOT, GENERATOR, MAKE_PROGRAM, CXX and CTEST.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${KEL_ROOT}/tests/edges/fixture -B ${WORK} -G ${GENERATOR}
          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX} -DKEL_ROOT=${KEL_ROOT}
          -DPLANT=${PLANT} -DKNOWN=${KNOWN}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(log "${out}${err}")

function(expect_texts)
  string(REPLACE "|" ";" texts "${TEXTS}")
  foreach(t ${texts})
    string(FIND "${log}" "${t}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "The fixture's output (PLANT=${PLANT}) lacks \"${t}\":\n${log}")
    endif()
  endforeach()
endfunction()

if(EXPECT STREQUAL "configure_fails")
  if(rc EQUAL 0)
    message(FATAL_ERROR "The fixture configured although PLANT=${PLANT}:\n${log}")
  endif()
  expect_texts()
  return()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The fixture did not configure (PLANT=${PLANT}):\n${log}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The fixture did not build (PLANT=${PLANT}):\n${out}${err}")
endif()

execute_process(COMMAND ${CTEST} --test-dir ${WORK} -R "^library_link_edges$" --verbose
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND log "${out}${err}")
if(EXPECT STREQUAL "check_fails" AND rc EQUAL 0)
  message(FATAL_ERROR "The fixture's symbol check passed although PLANT=${PLANT}:\n${log}")
elseif(EXPECT STREQUAL "passes" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "The fixture's symbol check failed (PLANT=${PLANT}):\n${log}")
endif()
expect_texts()
