# Form descriptions stored with the executable: the text files become a
# generated source with one byte array each, and a function that registers
# them (RegisterFormResource) at start-up.
#   ostrane_form_resources(TARGET FUNCTION RegisterAppForms FILES Ostrane_frm.dfm ...)
set(OSTRANE_FORM_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedForms.cmake CACHE INTERNAL "")

function(ostrane_form_resources target)
  cmake_parse_arguments(R "" "FUNCTION" "FILES" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${R_FUNCTION}.cpp)
  set(inputs)
  foreach(file ${R_FILES})
    get_filename_component(path ${file} ABSOLUTE)
    list(APPEND inputs ${path})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${R_FUNCTION} "-DINPUTS=${inputs}"
            -P ${OSTRANE_FORM_EMBED_SCRIPT}
    DEPENDS ${inputs} ${OSTRANE_FORM_EMBED_SCRIPT}
    COMMENT "Embedding form descriptions for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
