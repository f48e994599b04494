# Checks that docs/scene-fields.md is what `citymissions fields --markdown`
# prints now; on a difference prints the command that regenerates it.
#
#   cmake -DEXE=<citymissions> -DDOC=<docs/scene-fields.md> -DWORK=<dir> -P check_fields_doc.cmake
file(MAKE_DIRECTORY "${WORK}")
set(fresh "${WORK}/scene-fields.md")
execute_process(COMMAND "${EXE}" fields --markdown OUTPUT_FILE "${fresh}" RESULT_VARIABLE code
                ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "citymissions fields --markdown exited with ${code}\n${err}")
endif()
set(regenerate "\"${EXE}\" fields --markdown > \"${DOC}\"")
if(NOT EXISTS "${DOC}")
  message(FATAL_ERROR "${DOC} is missing. Generate it with:\n  ${regenerate}")
endif()
file(SHA256 "${fresh}" want)
file(SHA256 "${DOC}" have)
if(NOT want STREQUAL have)
  execute_process(COMMAND diff -u "${DOC}" "${fresh}" OUTPUT_VARIABLE delta)
  message(FATAL_ERROR "${DOC} is out of date (the component types changed). Regenerate it with:\n"
                      "  ${regenerate}\n\nDifference (- in the file, + now):\n${delta}")
endif()
