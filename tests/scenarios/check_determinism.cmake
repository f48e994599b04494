# Plays one scenario twice with the same seed and checks that both traces are
# valid JSON Lines (an object per line with frame, time and kind) and equal
# byte for byte; a third run with another seed must differ (the seed reaches
# the game: the fixture logs a random number). Content whose trace does not
# depend on random numbers passes -DSEED_SHOWS=OFF to skip that third check.
#
#   cmake -DEXE=<citymissions> -DCONTENT=<dir> -DSCRIPT=<file> -DWORK=<dir> [-DSEED_SHOWS=OFF]
#         -P check_determinism.cmake
file(MAKE_DIRECTORY "${WORK}")
foreach(run 1 2 3)
  set(trace "${WORK}/trace-${run}.jsonl")
  set(seed 7)
  if(run EQUAL 3)
    set(seed 8)
  endif()
  file(REMOVE "${trace}")
  execute_process(COMMAND "${EXE}" run --fresh-store --quiet --seed ${seed} --content "${CONTENT}"
                          --script "${SCRIPT}" --trace "${trace}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "run ${run} exited with ${code}\n${out}${err}")
  endif()
endforeach()

file(STRINGS "${WORK}/trace-1.jsonl" lines)
list(LENGTH lines count)
if(count LESS 10)
  message(FATAL_ERROR "the trace has only ${count} lines")
endif()
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(JSON type ERROR_VARIABLE bad TYPE "${line}")
  if(bad OR NOT type STREQUAL "OBJECT")
    message(FATAL_ERROR "trace line ${number} is not a JSON object: ${line}")
  endif()
  foreach(key frame time kind)
    string(JSON value ERROR_VARIABLE missing GET "${line}" ${key})
    if(missing)
      message(FATAL_ERROR "trace line ${number} has no \"${key}\": ${line}")
    endif()
  endforeach()
endforeach()

file(SHA256 "${WORK}/trace-1.jsonl" first)
file(SHA256 "${WORK}/trace-2.jsonl" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs with the same content, script and seed gave different traces: "
                      "${WORK}/trace-1.jsonl and ${WORK}/trace-2.jsonl")
endif()
file(SHA256 "${WORK}/trace-3.jsonl" other)
if(first STREQUAL other AND NOT SEED_SHOWS STREQUAL "OFF")
  message(FATAL_ERROR "runs with seeds 7 and 8 gave the same trace: the seed does not reach the game")
endif()
message("${count} trace lines, identical in both runs with one seed")
