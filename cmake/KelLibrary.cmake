# kel_library(NAME [DIRS folder ...] [FILES glob ...] [DEPS target ...] [TEST_DEPS target ...]
#             [TEST_FILES glob ...])
#
# One static library per subsystem; a new library is one line naming its folders and what it
# depends on. Its sources and headers are every .cpp and .h under its DIRS (folders of src/, taken
# with their sub-folders) and matching its FILES (globs of src/ that name single classes, such as
# kelmora/system/RenderService*, for a class whose folder belongs to another subsystem). A file
# belongs to the most specific claim on it: a FILES glob beats any folder, a deeper folder beats
# the folder around it. So a library may claim a sub-folder of another's folder, and adding a file
# never means editing a list here.
#
# Include paths follow the edges. A library's headers are reachable only under
# build/include/NAME (links to the sources), which the library exports to itself and to whatever
# links it; src/ itself is on no include path. So including a header of a library that is not
# among a target's DEPS (or theirs) fails to compile.
#
# Its tests are every .cpp under the same folders and globs of tests/ (TEST_FILES adds globs of
# tests/ for test-only files); when there are any, they form one GoogleTest executable NAME_tests
# linked with the library and TEST_DEPS, whose cases are registered with CTest one by one.
#
# A cycle among the libraries' DEPS stops the configuration with the chain that closes it.
#
# The sources are handed out at the end of the configuration (kel_finish_libraries, deferred),
# once every library has made its claims; the targets themselves exist at once.
function(kel_library NAME)
  cmake_parse_arguments(KL "" "" "DIRS;FILES;DEPS;TEST_DEPS;TEST_FILES" ${ARGN})
  add_library(${NAME} STATIC)
  target_compile_options(${NAME} PRIVATE -Wall -Wextra)
  target_include_directories(${NAME} PUBLIC ${CMAKE_BINARY_DIR}/include/${NAME})
  target_link_libraries(${NAME} PUBLIC ${KL_DEPS})
  set_property(GLOBAL APPEND PROPERTY KEL_LIBRARIES ${NAME})
  set_property(GLOBAL PROPERTY KEL_LIB_${NAME}_DIRS "${KL_DIRS}")
  set_property(GLOBAL PROPERTY KEL_LIB_${NAME}_FILES "${KL_FILES}")
  set_property(GLOBAL PROPERTY KEL_LIB_${NAME}_TEST_FILES "${KL_TEST_FILES}")
  set_property(GLOBAL PROPERTY KEL_LIB_${NAME}_TEST_DEPS "${KL_TEST_DEPS}")
  get_property(deferred GLOBAL PROPERTY KEL_FINISH_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY KEL_FINISH_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kel_finish_libraries)
  endif()
endfunction()

# The files one library claims under ROOT (src or tests), with the strength of each claim:
# OUT_FILES and OUT_STRENGTHS are parallel lists.
function(_kel_claims NAME ROOT OUT_FILES OUT_STRENGTHS)
  get_property(dirs GLOBAL PROPERTY KEL_LIB_${NAME}_DIRS)
  get_property(globs GLOBAL PROPERTY KEL_LIB_${NAME}_FILES)
  if(ROOT STREQUAL "tests")
    get_property(tglobs GLOBAL PROPERTY KEL_LIB_${NAME}_TEST_FILES)
    list(APPEND globs ${tglobs})
  endif()
  set(files "")
  set(strengths "")
  foreach(d ${dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${ROOT}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${ROOT}/${d}/*.h)
    string(LENGTH "${d}" strength)
    foreach(f ${found})
      list(APPEND files ${f})
      list(APPEND strengths ${strength})
    endforeach()
  endforeach()
  foreach(g ${globs})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ROOT}/${g})
    list(FILTER found INCLUDE REGEX "\\.(cpp|h)$")
    foreach(f ${found})
      list(APPEND files ${f})
      list(APPEND strengths 100000)
    endforeach()
  endforeach()
  set(${OUT_FILES} "${files}" PARENT_SCOPE)
  set(${OUT_STRENGTHS} "${strengths}" PARENT_SCOPE)
endfunction()

# Hands every claimed file to its library, builds the include links and the test executables.
function(kel_finish_libraries)
  _kel_check_acyclic()
  get_property(libs GLOBAL PROPERTY KEL_LIBRARIES)
  foreach(root src tests)
    # First pass: the strongest claim on each file wins; two claims of one strength are a fault.
    foreach(lib ${libs})
      _kel_claims(${lib} ${root} files strengths)
      list(LENGTH files n)
      if(n EQUAL 0)
        continue()
      endif()
      math(EXPR last "${n} - 1")
      foreach(i RANGE ${last})
        list(GET files ${i} f)
        list(GET strengths ${i} s)
        get_property(best GLOBAL PROPERTY "KEL_OWNER_STRENGTH_${f}")
        get_property(owner GLOBAL PROPERTY "KEL_OWNER_${f}")
        if(NOT best OR s GREATER best)
          set_property(GLOBAL PROPERTY "KEL_OWNER_STRENGTH_${f}" ${s})
          set_property(GLOBAL PROPERTY "KEL_OWNER_${f}" ${lib})
        elseif(s EQUAL best AND NOT owner STREQUAL lib)
          message(FATAL_ERROR "${f} is claimed by both ${owner} and ${lib}")
        endif()
      endforeach()
    endforeach()
    # Second pass: each library takes the files it won.
    foreach(lib ${libs})
      _kel_claims(${lib} ${root} files strengths)
      list(REMOVE_DUPLICATES files)
      set(won "")
      foreach(f ${files})
        get_property(owner GLOBAL PROPERTY "KEL_OWNER_${f}")
        if(owner STREQUAL lib)
          list(APPEND won ${f})
        endif()
      endforeach()
      set_property(GLOBAL PROPERTY KEL_WON_${root}_${lib} "${won}")
    endforeach()
  endforeach()

  foreach(lib ${libs})
    get_property(srcs GLOBAL PROPERTY KEL_WON_src_${lib})
    set(inc ${CMAKE_BINARY_DIR}/include/${lib})
    file(REMOVE_RECURSE ${inc})
    file(MAKE_DIRECTORY ${inc})
    set(cpps "")
    foreach(f ${srcs})
      if(f MATCHES "\\.cpp$")
        list(APPEND cpps ${f})
      else()
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${f})
        get_filename_component(dir ${inc}/${rel} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(CREATE_LINK ${f} ${inc}/${rel} SYMBOLIC)
      endif()
    endforeach()
    if(NOT cpps)
      set(stub ${CMAKE_BINARY_DIR}/stubs/${lib}_empty.cpp)
      file(WRITE ${stub} "// ${lib} has no sources yet.\n")
      set(cpps ${stub})
    endif()
    target_sources(${lib} PRIVATE ${cpps})

    get_property(tsrcs GLOBAL PROPERTY KEL_WON_tests_${lib})
    list(FILTER tsrcs INCLUDE REGEX "\\.cpp$")
    if(tsrcs)
      get_property(tdeps GLOBAL PROPERTY KEL_LIB_${lib}_TEST_DEPS)
      add_executable(${lib}_tests ${tsrcs})
      target_compile_options(${lib}_tests PRIVATE -Wall -Wextra)
      target_include_directories(${lib}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(${lib}_tests PRIVATE ${lib} ${tdeps} kel_test_main)
      gtest_discover_tests(${lib}_tests
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        # The test main sets the headless drivers and the folders itself (only the first entry of
        # an environment list reaches discovered tests).
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen"
        DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()

# Fails the configuration when the libraries' declared dependencies form a cycle: every library
# depends only on libraries below it.
function(_kel_check_acyclic)
  get_property(libs GLOBAL PROPERTY KEL_LIBRARIES)
  foreach(lib ${libs})
    set_property(GLOBAL PROPERTY KEL_VISIT_${lib} "")
  endforeach()
  foreach(lib ${libs})
    _kel_visit(${lib} "")
  endforeach()
endfunction()

function(_kel_visit lib path)
  get_property(state GLOBAL PROPERTY KEL_VISIT_${lib})
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    set(chain ${path} ${lib})
    list(JOIN chain " -> " text)
    message(FATAL_ERROR "The libraries depend on each other in a cycle: ${text}")
  endif()
  set_property(GLOBAL PROPERTY KEL_VISIT_${lib} open)
  get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
  get_property(libs GLOBAL PROPERTY KEL_LIBRARIES)
  set(next ${path} ${lib})
  foreach(dep ${deps})
    if(dep IN_LIST libs)
      _kel_visit(${dep} "${next}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY KEL_VISIT_${lib} done)
endfunction()
