# Makes the default machine's JSON from the catalogue and compares it with the shipped JSON; packs
# that JSON and compares the bytes with the shipped file; checks the file reads back.
execute_process(COMMAND ${MAKER} ${CONTENT} ${OUT}/temp-made.json RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make-default-machine failed: ${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/temp-made.json ${JSON} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "content/temp.json is not what make-default-machine makes of the catalogue: "
                      "regenerate it with make-default-machine content content/temp.json, then pack it")
endif()
execute_process(COMMAND ${TOOL} pack ${JSON} ${OUT}/temp-packed.rgm RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pack failed: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/temp-packed.rgm ${RGM} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "content/temp.rgm is not the packed content/temp.json: regenerate it with gearyard-machine pack")
endif()
execute_process(COMMAND ${TOOL} check ${RGM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check failed: ${out}${err}")
endif()
