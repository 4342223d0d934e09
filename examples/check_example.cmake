# Runs one example twice, writing to a file and to standard output; both
# streams must equal the golden file byte for byte, with nothing on stderr.
foreach(destination file stdout)
  if(destination STREQUAL "file")
    file(REMOVE ${OUTPUT})
    execute_process(COMMAND ${PROGRAM} ${OUTPUT}
      RESULT_VARIABLE status ERROR_VARIABLE errors)
    set(written ${OUTPUT})
  else()
    set(written ${OUTPUT}.stdout)
    execute_process(COMMAND ${PROGRAM}
      OUTPUT_FILE ${written} RESULT_VARIABLE status ERROR_VARIABLE errors)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} (${destination}) ended with status ${status}\n${errors}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} (${destination}) wrote to stderr:\n${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${written} ${GOLDEN}
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${written} differs from ${GOLDEN}; compare with: diff ${GOLDEN} ${written}")
  endif()
endforeach()
