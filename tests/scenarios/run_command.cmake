# Runs citymissions with ARGS ('|'-separated) and checks its exit code and output.
#
#   cmake -DEXE=<citymissions> "-DARGS=validate|--content|DIR" -DEXPECT_EXIT=N
#         ["-DEXPECT_OUTPUT=text|more text"] -P run_command.cmake
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" wanted "${EXPECT_OUTPUT}")
execute_process(COMMAND "${EXE}" ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE ";" " " shown "${args}")
message("${EXE} ${shown}\n--- stdout\n${out}--- stderr\n${err}---")
if(NOT code STREQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_EXIT}")
endif()
foreach(text IN LISTS wanted)
  string(FIND "${out}${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the output lacks: ${text}")
  endif()
endforeach()
