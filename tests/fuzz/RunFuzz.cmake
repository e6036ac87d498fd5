# cmake -DSOURCE_DIR=... -DMAIN_BUILD_DIR=... -DBUILD_DIR=... -DCLANG=... -DCLANGXX=... -DSECONDS=n
#       [-DFUZZER=name -DCORPUS=folder] [-DBUILD_ONLY=ON] -P RunFuzz.cmake
# FUZZER is the harness to run (documents_fuzz unless given), CORPUS its seeds.
# MAIN_BUILD_DIR is the program's build, whose assembled bundle the colony restore reads.
# The build runs it with BUILD_ONLY (so the test itself only runs the fuzzer); the test builds
# again, which is a no-op when nothing changed.
set(launcher "")
find_program(CCACHE ccache)
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/fuzz/clang -B ${BUILD_DIR} -G Ninja
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=${CLANG} -DCMAKE_CXX_COMPILER=${CLANGXX}
    -DKEL_SOURCE_DIR=${SOURCE_DIR} -DKEL_MAIN_BINARY_DIR=${MAIN_BUILD_DIR} ${launcher}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz build failed:\n${out}")
endif()
if(NOT FUZZER)
  set(FUZZER documents_fuzz)
endif()
if(NOT CORPUS)
  set(CORPUS ${SOURCE_DIR}/tests/fuzz/corpus)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target documents_fuzz battle_record_fuzz
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed:\n${out}")
endif()
if(BUILD_ONLY)
  return()
endif()
# The fuzzer adds what it finds to a scratch corpus, never to the seeds in the source tree.
# A colony restore under the sanitizers takes a second or two alone and many times that beside a
# parallel test run, so only a unit slower than a minute counts as hung.
set(scratch ${BUILD_DIR}/corpus_${FUZZER})
file(MAKE_DIRECTORY ${scratch})
execute_process(
  COMMAND ${BUILD_DIR}/${FUZZER} -max_total_time=${SECONDS} -timeout=60 -rss_limit_mb=2048
    -max_len=65536 -print_final_stats=1 ${scratch} ${CORPUS}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a failure:\n${out}")
endif()
string(REGEX MATCH "stat::number_of_executed_units: [0-9]+" runs "${out}")
message(STATUS "${FUZZER}: ${runs}")
