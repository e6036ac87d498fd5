# kel_library(NAME DIRS d1 d2 ... [FILES pattern ...] [EXCLUDE pattern ...] DEPS t1 t2 ... [TEST_ENV K=V ...])
#
# One static library per subsystem. Its sources are every .cpp under the listed folders of src/
# (FILES adds single-file globs, EXCLUDE removes regex matches; TEST_FILES and TEST_EXCLUDE do the
# same for tests), so adding a file never means editing a
# list here. Its tests are every .cpp under the same folders of tests/; when there are any, they
# form one GoogleTest executable NAME_tests whose cases are registered with CTest one by one.
function(kel_library NAME)
  cmake_parse_arguments(KL "" "" "DIRS;FILES;EXCLUDE;DEPS;TEST_DEPS;TEST_ENV;TEST_FILES;TEST_EXCLUDE" ${ARGN})
  set(srcs "")
  set(tsrcs "")
  foreach(d ${KL_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${d}/*.cpp)
    list(APPEND srcs ${s})
    file(GLOB_RECURSE t CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${d}/*.cpp)
    list(APPEND tsrcs ${t})
  endforeach()
  foreach(f ${KL_FILES})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${f})
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${KL_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${x}")
  endforeach()
  foreach(f ${KL_TEST_FILES})
    file(GLOB t CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${f})
    list(APPEND tsrcs ${t})
  endforeach()
  foreach(x ${KL_TEST_EXCLUDE})
    list(FILTER tsrcs EXCLUDE REGEX "${x}")
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${NAME}_empty.cpp)
    file(WRITE ${stub} "// ${NAME} has no sources yet.\n")
    set(srcs ${stub})
  endif()
  add_library(${NAME} STATIC ${srcs})
  target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${NAME} PRIVATE -Wall -Wextra)
  target_link_libraries(${NAME} PUBLIC ${KL_DEPS})
  if(tsrcs)
    add_executable(${NAME}_tests ${tsrcs})
    target_compile_options(${NAME}_tests PRIVATE -Wall -Wextra)
    target_include_directories(${NAME}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${NAME}_tests PRIVATE ${NAME} ${KL_TEST_DEPS} kel_test_main)
    gtest_discover_tests(${NAME}_tests
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      # The test main sets the headless drivers and the folders itself (only the first entry of
      # an environment list reaches discovered tests).
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
