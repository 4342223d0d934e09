# Runs PROGRAM in the empty folder WORK, "__render" going to RENDERER
# (which keeps the stream as rendered.rib and has PREVIA draw it into
# pictures/). Standard output is kept as standard-output. Every file of the
# folder GOLDEN must be written just so (stderr.txt: what the program
# reports; pictures.txt: the pictures drawn from the rendered stream), and
# no other stream. Each stream must pass quill-cat --check and be drawn by
# previa (unless it has no world block); no file named __render may be left.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/pictures)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=QUILL_RIB PREVIA=${PREVIA}
    "QUILL_RIB=renderer=\"${RENDERER} ${WORK}/rendered.rib -o ${WORK}/pictures\"" ${PROGRAM}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_FILE ${WORK}/standard-output ERROR_FILE ${WORK}/stderr.txt
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${WORK}/stderr.txt errors)
  message(FATAL_ERROR "${PROGRAM} ended with status ${status}\n${errors}")
endif()
if(EXISTS ${WORK}/__render)
  message(FATAL_ERROR "${PROGRAM} wrote a file named __render")
endif()

# What the program writes beside its streams, empty unless golden.
foreach(kept standard-output stderr.txt)
  file(SIZE ${WORK}/${kept} size)
  if(size EQUAL 0 AND NOT EXISTS ${GOLDEN}/${kept})
    file(REMOVE ${WORK}/${kept})
  endif()
endforeach()
file(GLOB drawn RELATIVE ${WORK}/pictures ${WORK}/pictures/*)
if(drawn)
  list(SORT drawn)
  list(JOIN drawn "\n" drawn)
  file(WRITE ${WORK}/pictures.txt "${drawn}\n")
endif()

file(GLOB expected RELATIVE ${GOLDEN} ${GOLDEN}/*)
file(GLOB written RELATIVE ${WORK} LIST_DIRECTORIES false ${WORK}/*)
list(SORT expected)
list(SORT written)
if(NOT expected STREQUAL written)
  message(FATAL_ERROR "${PROGRAM} wrote [${written}], not [${expected}]")
endif()
foreach(name IN LISTS expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${GOLDEN}/${name} RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${WORK}/${name} differs from its golden; compare with: diff ${GOLDEN}/${name} ${WORK}/${name}")
  endif()
  # Streams are the .rib files, and standard output when it is RIB.
  if(name STREQUAL "standard-output")
    file(READ ${WORK}/${name} start LIMIT 11)
    if(NOT start STREQUAL "##RenderMan")
      continue()
    endif()
  elseif(NOT name MATCHES "\\.rib(\\.gz)?$")
    continue()
  endif()
  execute_process(COMMAND ${QUILL_CAT} --check ${WORK}/${name} RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "quill-cat --check refuses ${name}:\n${errors}")
  endif()
  file(MAKE_DIRECTORY ${WORK}/drawn/${name})
  # previa reads a compressed stream decompressed.
  if(name MATCHES "\\.gz$")
    set(source COMMAND gzip -dc ${WORK}/${name})
    set(input -)
  else()
    set(source)
    set(input ${WORK}/${name})
  endif()
  execute_process(${source} COMMAND ${PREVIA} -o ${WORK}/drawn/${name} ${input} RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  # An archive has nothing to draw on its own.
  if(NOT status EQUAL 0 AND NOT errors MATCHES "the stream has no world block")
    message(FATAL_ERROR "previa cannot draw ${name}:\n${errors}")
  endif()
endforeach()
