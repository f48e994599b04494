# Installs the build into a fresh prefix and runs the installed program: it
# finds its content under <prefix>/share/citymissions/content by itself.
#
#   cmake -DBUILD=<build dir> -DWORK=<scratch prefix> -P check_install.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${code}):\n${out}${err}")
endif()
set(exe "${WORK}/bin/citymissions")
if(NOT EXISTS "${exe}" OR NOT EXISTS "${WORK}/share/citymissions/content/scenes.json")
  message(FATAL_ERROR "the install lacks bin/citymissions or share/citymissions/content:\n${out}")
endif()
foreach(check "run|--fresh-store|--quiet|--max-seconds|1|played 60 frames" "--version|citymissions "
              "run|--help|share/citymissions/content")
  string(REPLACE "|" ";" parts "${check}")
  list(POP_BACK parts wanted)
  execute_process(COMMAND "${exe}" ${parts} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "${wanted}" at)
  if(NOT code EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "installed citymissions ${parts}: exit ${code}, wanted '${wanted}':\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
