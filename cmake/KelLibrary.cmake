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
# Every edge between two libraries counts, however it was added: DEPS, target_link_libraries
# PUBLIC, PRIVATE or INTERFACE, a generator expression such as $<LINK_ONLY:...>, or a plain
# target of the project standing in between. A cycle among those edges stops the configuration
# with the chain that closes it; so does an upward edge, one to a library that is not among the
# library's DEPS (directly or through them). Edges named in KEL_KNOWN_UPWARD_EDGES ("from>to",
# set in the folder that declares the libraries) pass with a warning while they are being removed.
#
# The resolved graph goes to build/kel_libraries.txt, and the CTest test library_link_edges
# (kel_link_edges.py) checks it against the built archives: every symbol a library's objects use
# and some library defines must be defined in the library itself or in its DEPS.
#
# The sources are handed out at the end of the configuration (kel_finish_libraries, deferred),
# once every library has made its claims; the targets themselves exist at once.
set(KEL_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(KEL_PYTHON3 python3 REQUIRED)
find_program(KEL_CXXFILT c++filt)

function(kel_library NAME)
  cmake_parse_arguments(KL "" "" "DIRS;FILES;DEPS;TEST_DEPS;TEST_FILES" ${ARGN})
  add_library(${NAME} STATIC)
  target_compile_options(${NAME} PRIVATE -Wall -Wextra)
  target_include_directories(${NAME} PUBLIC ${CMAKE_BINARY_DIR}/include/${NAME})
  target_link_libraries(${NAME} PUBLIC ${KL_DEPS})
  set_property(GLOBAL APPEND PROPERTY KEL_LIBRARIES ${NAME})
  set_property(GLOBAL PROPERTY KEL_LIB_${NAME}_DEPS "${KL_DEPS}")
  set_property(GLOBAL PROPERTY KEL_LIB_${NAME}_DECLARED_IN ${CMAKE_CURRENT_SOURCE_DIR})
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
  _kel_check_edges()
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


# The libraries that the link entry ENTRY brings to its target: a library named plainly or inside
# a generator expression ($<LINK_ONLY:...>, $<BUILD_INTERFACE:...>, ...), and those a plain (not
# imported) target of the project passes on through its own link interface. SEEN guards against
# loops among such targets.
function(_kel_reached ENTRY SEEN OUT)
  get_property(libs GLOBAL PROPERTY KEL_LIBRARIES)
  set(found "")
  if(ENTRY IN_LIST libs)
    set(found ${ENTRY})
  elseif(TARGET "${ENTRY}")
    if(NOT ENTRY IN_LIST SEEN)
      list(APPEND SEEN ${ENTRY})
      get_target_property(aliased ${ENTRY} ALIASED_TARGET)
      get_target_property(imported ${ENTRY} IMPORTED)
      if(aliased)
        _kel_reached(${aliased} "${SEEN}" found)
      elseif(NOT imported)
        get_target_property(passed ${ENTRY} INTERFACE_LINK_LIBRARIES)
        if(passed)
          foreach(p ${passed})
            _kel_reached("${p}" "${SEEN}" sub)
            list(APPEND found ${sub})
          endforeach()
        endif()
      endif()
    endif()
  else()
    # A generator expression, a flag or a path: look at every word of it.
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+" words "${ENTRY}")
    foreach(w ${words})
      if(w IN_LIST libs OR TARGET "${w}")
        _kel_reached(${w} "${SEEN}" sub)
        list(APPEND found ${sub})
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES found)
  set(${OUT} "${found}" PARENT_SCOPE)
endfunction()

# The libraries LIB declares, directly and through them (its own DEPS only, never other edges).
function(_kel_declared_closure LIB OUT)
  get_property(libs GLOBAL PROPERTY KEL_LIBRARIES)
  set(closure "")
  set(todo ${LIB})
  while(todo)
    list(POP_FRONT todo cur)
    get_property(deps GLOBAL PROPERTY KEL_LIB_${cur}_DEPS)
    foreach(d ${deps})
      if(d IN_LIST libs AND NOT d IN_LIST closure)
        list(APPEND closure ${d})
        list(APPEND todo ${d})
      endif()
    endforeach()
  endwhile()
  set(${OUT} "${closure}" PARENT_SCOPE)
endfunction()

# Collects every edge between the libraries, refuses a cycle and an upward edge, writes the
# resolved graph and registers the symbol check.
function(_kel_check_edges)
  get_property(libs GLOBAL PROPERTY KEL_LIBRARIES)

  # The allowance: any folder declaring libraries may name edges that are being removed.
  set(known ${KEL_KNOWN_UPWARD_EDGES})
  foreach(lib ${libs})
    get_property(dir GLOBAL PROPERTY KEL_LIB_${lib}_DECLARED_IN)
    get_directory_property(more DIRECTORY ${dir} DEFINITION KEL_KNOWN_UPWARD_EDGES)
    list(APPEND known ${more})
  endforeach()
  list(REMOVE_DUPLICATES known)
  foreach(k ${known})
    string(REPLACE ">" ";" ends "${k}")
    list(LENGTH ends n)
    if(NOT n EQUAL 2)
      message(FATAL_ERROR "KEL_KNOWN_UPWARD_EDGES: \"${k}\" is not of the form from>to")
    endif()
    foreach(e ${ends})
      if(NOT e IN_LIST libs)
        message(FATAL_ERROR "KEL_KNOWN_UPWARD_EDGES: \"${k}\" names ${e}, which is not a library")
      endif()
    endforeach()
  endforeach()

  # Every edge, with where it comes from.
  foreach(lib ${libs})
    get_property(declared GLOBAL PROPERTY KEL_LIB_${lib}_DEPS)
    set(edges "")
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(entries ${lib} ${prop})
      if(NOT entries)
        continue()
      endif()
      foreach(e ${entries})
        _kel_reached("${e}" "${lib}" reached)
        foreach(dep ${reached})
          list(APPEND edges ${dep})
          if(dep IN_LIST declared)
            set_property(GLOBAL PROPERTY KEL_EDGE_HOW_${lib}__${dep} "DEPS")
          else()
            get_property(how GLOBAL PROPERTY KEL_EDGE_HOW_${lib}__${dep})
            if(NOT how STREQUAL "DEPS")
              set(entry "${prop}: ${e}")
              if(NOT e STREQUAL dep AND NOT e MATCHES "\\$<")
                set(entry "${entry} (which links ${dep})")
              endif()
              if(how)
                set(entry "${how}, ${entry}")
              endif()
              set_property(GLOBAL PROPERTY KEL_EDGE_HOW_${lib}__${dep} "${entry}")
            endif()
          endif()
        endforeach()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES edges)
    set_property(GLOBAL PROPERTY KEL_EDGES_${lib} "${edges}")
    set_property(GLOBAL PROPERTY KEL_VISIT_${lib} "")
  endforeach()

  # No cycle, the known edges aside.
  set_property(GLOBAL PROPERTY KEL_KNOWN_UPWARD_EDGES "${known}")
  foreach(lib ${libs})
    _kel_visit(${lib} "")
  endforeach()

  # No upward edge: each edge leads into the library's declared dependencies.
  set(refused "")
  set(tolerated "")
  foreach(lib ${libs})
    _kel_declared_closure(${lib} closure)
    set_property(GLOBAL PROPERTY KEL_CLOSURE_${lib} "${closure}")
    get_property(edges GLOBAL PROPERTY KEL_EDGES_${lib})
    foreach(dep ${edges})
      if(dep IN_LIST closure)
        continue()
      endif()
      get_property(how GLOBAL PROPERTY KEL_EDGE_HOW_${lib}__${dep})
      if("${lib}>${dep}" IN_LIST known)
        string(APPEND tolerated "\n  ${lib} -> ${dep} (${how})")
      else()
        string(APPEND refused "\n  ${lib} -> ${dep} (${how})")
      endif()
    endforeach()
  endforeach()
  foreach(k ${known})
    string(REPLACE ">" ";" ends "${k}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    get_property(edges GLOBAL PROPERTY KEL_EDGES_${from})
    if(NOT to IN_LIST edges)
      message(STATUS "Known upward edge ${from} -> ${to}: not linked")
    endif()
  endforeach()
  if(tolerated)
    message(WARNING "Known upward edges, accepted while they are being removed "
      "(KEL_KNOWN_UPWARD_EDGES):${tolerated}")
  endif()
  if(refused)
    message(FATAL_ERROR "Upward edges, to libraries outside the linking library's DEPS (directly "
      "or through them):${refused}\n"
      "Declare the library in DEPS if it really sits below, or move the code that needs it.")
  endif()

  # The resolved graph, for the symbol check: name, folders, archive, declared libraries.
  set(graph "# library\tfolders\tarchive\tdeclared dependencies (libraries only)\n")
  foreach(lib ${libs})
    get_property(dirs GLOBAL PROPERTY KEL_LIB_${lib}_DIRS)
    get_property(deps GLOBAL PROPERTY KEL_LIB_${lib}_DEPS)
    set(own "")
    foreach(d ${deps})
      if(d IN_LIST libs)
        list(APPEND own ${d})
      endif()
    endforeach()
    list(JOIN dirs "," folders)
    if(NOT folders)
      set(folders "-")
    endif()
    list(JOIN own " " own)
    string(APPEND graph "${lib}\t${folders}\t$<TARGET_FILE:${lib}>\t${own}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kel_libraries.txt CONTENT "${graph}")

  set(args --nm ${CMAKE_NM})
  if(KEL_CXXFILT)
    list(APPEND args --cxxfilt ${KEL_CXXFILT})
  endif()
  foreach(k ${known})
    list(APPEND args --known ${k})
  endforeach()
  # Reads the archives of the default build: run after building it.
  add_test(NAME library_link_edges
    COMMAND ${KEL_PYTHON3} ${KEL_CMAKE_DIR}/kel_link_edges.py ${args} ${CMAKE_BINARY_DIR}/kel_libraries.txt)
endfunction()

function(_kel_visit lib path)
  get_property(state GLOBAL PROPERTY KEL_VISIT_${lib})
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    list(FIND path ${lib} at)
    list(SUBLIST path ${at} -1 chain)
    list(APPEND chain ${lib})
    list(JOIN chain " -> " text)
    # Name where each edge of the cycle comes from.
    set(hows "")
    list(LENGTH chain n)
    math(EXPR last "${n} - 2")
    foreach(i RANGE ${last})
      math(EXPR j "${i} + 1")
      list(GET chain ${i} a)
      list(GET chain ${j} b)
      get_property(how GLOBAL PROPERTY KEL_EDGE_HOW_${a}__${b})
      string(APPEND hows "\n  ${a} -> ${b} (${how})")
    endforeach()
    message(FATAL_ERROR "The libraries depend on each other in a cycle:\n  ${text}\n"
      "through the edges:${hows}")
  endif()
  set_property(GLOBAL PROPERTY KEL_VISIT_${lib} open)
  get_property(edges GLOBAL PROPERTY KEL_EDGES_${lib})
  get_property(known GLOBAL PROPERTY KEL_KNOWN_UPWARD_EDGES)
  set(next ${path} ${lib})
  foreach(dep ${edges})
    if(NOT "${lib}>${dep}" IN_LIST known)
      _kel_visit(${dep} "${next}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY KEL_VISIT_${lib} done)
endfunction()
