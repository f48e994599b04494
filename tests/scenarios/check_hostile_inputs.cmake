# Hostile and careless inputs to `citymissions run`, one row each: what is
# given, the exit code, and the first line of the error output. Every row has
# a time limit, so an input that hangs the runner fails instead of stalling.
#
#   cmake -DEXE=<citymissions> -DFIXTURES=<tests/scenarios/fixtures>
#         -DSCENARIOS=<tests/scenarios> -DWORK=<scratch dir> -P check_hostile_inputs.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Values nested 100,000 deep, as an attacker's one-line loop writes them.
string(REPEAT "{\"a\": " 100000 open)
string(REPEAT "}" 100000 close)
file(WRITE "${WORK}/deep_object.script" "set Level.ScriptFixture.offset ${open}1${close}\n")
string(REPEAT "[" 100000 open)
string(REPEAT "]" 100000 close)
file(WRITE "${WORK}/deep_list.script" "wait 0\nset Level.ScriptFixture.offset ${open}${close}\n")
execute_process(COMMAND mkfifo "${WORK}/fifo.script" RESULT_VARIABLE fifo_failed)
if(fifo_failed)
  message(FATAL_ERROR "mkfifo failed")
endif()

# Content copies: a scene that is a device, one that is a pipe, one that is a
# folder, and a scene with a key given twice.
foreach(kind zero fifo folder duplicate)
  file(COPY "${FIXTURES}/" DESTINATION "${WORK}/content_${kind}")
  file(REMOVE "${WORK}/content_${kind}/scenes/Second.json")
endforeach()
file(CREATE_LINK /dev/zero "${WORK}/content_zero/scenes/Second.json" SYMBOLIC)
execute_process(COMMAND mkfifo "${WORK}/content_fifo/scenes/Second.json")
file(MAKE_DIRECTORY "${WORK}/content_folder/scenes/Second.json")
file(WRITE "${WORK}/content_duplicate/scenes/Second.json"
     "{\"objects\": [\n  {\"name\": \"A\",\n   \"name\": \"B\"}\n]}\n")
file(WRITE "${WORK}/load_second.script" "load Second\nwait 0.1\n")

set(run run --fresh-store --quiet)
# name | exit | first error line (a regular expression) | arguments...
# A scene that fails to load is reported on two lines ("scene 'X' failed to
# load:" and the problem); both are matched.
set(rows
  "deep_object|2|deep_object.script:1:[0-9]+: lists and objects nested more than 512 levels deep|--content|${FIXTURES}|--script|${WORK}/deep_object.script"
  "deep_list|2|deep_list.script:2:[0-9]+: lists and objects nested more than 512 levels deep|--content|${FIXTURES}|--script|${WORK}/deep_list.script"
  "script_is_a_folder|2|cannot read the script '.*': it is a folder, not a file|--content|${FIXTURES}|--script|${SCENARIOS}"
  "script_is_a_device|2|cannot read the script '/dev/zero': it is not a regular file|--content|${FIXTURES}|--script|/dev/zero"
  "script_is_a_pipe|2|cannot read the script '.*fifo.script': it is not a regular file|--content|${FIXTURES}|--script|${WORK}/fifo.script"
  "script_missing|2|cannot read the script '.*': it does not exist|--content|${FIXTURES}|--script|${WORK}/none.script"
  "scene_is_a_device|2|scene 'Second' failed to load: scenes/Second.json: the file is not a regular file|--content|${WORK}/content_zero|--script|${WORK}/load_second.script"
  "scene_is_a_pipe|2|scene 'Second' failed to load: scenes/Second.json: the file is not a regular file|--content|${WORK}/content_fifo|--script|${WORK}/load_second.script"
  "scene_is_a_folder|2|scene 'Second' failed to load: scenes/Second.json: the file is a folder, not a file|--content|${WORK}/content_folder|--script|${WORK}/load_second.script"
  "scene_duplicate_key|2|scene 'Second' failed to load: scenes/Second.json:3:4: name: duplicate key \"name\"|--content|${WORK}/content_duplicate|--script|${WORK}/load_second.script"
  "max_seconds_inf|2|--max-seconds must be a positive finite number|--content|${FIXTURES}|--max-seconds|inf"
  "max_seconds_nan|2|--max-seconds must be a positive finite number|--content|${FIXTURES}|--max-seconds|nan"
  "max_seconds_negative|2|--max-seconds must be a positive finite number|--content|${FIXTURES}|--max-seconds|-1"
  "max_seconds_zero|2|--max-seconds must be a positive finite number|--content|${FIXTURES}|--max-seconds|0"
)

set(failures "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(POP_FRONT fields name exit first)
  execute_process(COMMAND "${EXE}" ${run} ${fields} TIMEOUT 30
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "failed to load:\n *" "failed to load: " err "${err}")
  string(REGEX REPLACE "\n.*" "" first_line "${err}")
  string(LENGTH "${first_line}" length)
  if(length GREATER 300)
    string(SUBSTRING "${first_line}" 0 300 first_line)
  endif()
  message("${name}: exit ${code}: ${first_line}")
  if(NOT code STREQUAL exit)
    list(APPEND failures "${name}: exit ${code}, expected ${exit}")
  elseif(NOT first_line MATCHES "${first}")
    list(APPEND failures "${name}: first error line does not match '${first}'")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
