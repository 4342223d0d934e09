# The library's layers. Each folder is one layer: a static library of its own
# that links the layer declared just before it, so it may call that layer and
# every one below, never one above. Headers are included by folder path from
# the project root ("declarations/token_dictionary.h"); ri/ri.h, the public
# header with the binding's types and constants, is open to every layer.
# Before a layer is compiled, its includes are checked against the same order.

set(QUILL_LAYERS "")

# quill_layer(<folder> <sources>...): the layer above those declared so far.
function(quill_layer layer)
  set(target quill_${layer})
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  if(QUILL_LAYERS)
    list(GET QUILL_LAYERS -1 below)
    target_link_libraries(${target} PUBLIC quill_${below})
  endif()
  # Compiled once, for the tests and for the one installed library alike.
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ${BUILD_SHARED_LIBS}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # The writer tells the standard functions and error handlers apart by address.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-ipa-icf)
  endif()

  file(GLOB files CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${layer}/*.h ${PROJECT_SOURCE_DIR}/${layer}/*.cpp ${PROJECT_SOURCE_DIR}/${layer}/*.def)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.checked)
  set(may_include ${QUILL_LAYERS} ${layer})
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} "-DMAY_INCLUDE=${may_include}" "-DFILES=${files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layer_includes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_layer_includes.cmake
    COMMENT "Checking that ${layer}/ includes no layer above it"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)

  set(QUILL_LAYERS ${QUILL_LAYERS} ${layer} PARENT_SCOPE)
endfunction()
