# Builds TARGET in BUILD_DIR and passes only when the build fails because HEADER is not found.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} compiled although it includes ${HEADER} of a library it does not depend on")
endif()
string(FIND "${out}${err}" "${HEADER}: No such file or directory" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TARGET} failed for another reason than the missing ${HEADER}:\n${out}${err}")
endif()
message(STATUS "${TARGET} does not compile: ${HEADER} is out of its reach")
