# `citymissions bake-navmesh` on a copy of a small content directory: the
# tile file is written, and a later run of the scene builds no tile; a scene
# whose mesh cannot be baked is an error that leaves its old file alone.
#
#   cmake -DEXE=<citymissions> -DCONTENT=<dir> -DWORK=<dir> -P check_bake_navmesh.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CONTENT}/" DESTINATION "${WORK}/content")
execute_process(COMMAND "${EXE}" bake-navmesh --content "${WORK}/content" Yard
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "Yard: 4 tiles, 22 polygons")
  message(FATAL_ERROR "bake-navmesh exited with ${code}:\n${out}${err}")
endif()
if(NOT EXISTS "${WORK}/content/navmesh/Yard.navtiles")
  message(FATAL_ERROR "no tile file was written:\n${out}")
endif()
execute_process(COMMAND "${EXE}" run --fresh-store --quiet --content "${WORK}/content"
                        --script "${CONTENT}/uses_tiles.script"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the run with the tile file exited with ${code}:\n${out}${err}")
endif()

# Too large to bake: exit 2, and the tile file already there stays.
file(COPY_FILE "${WORK}/content/navmesh/Yard.navtiles" "${WORK}/content/navmesh/Huge.navtiles")
execute_process(COMMAND "${EXE}" bake-navmesh --content "${WORK}/content" Huge
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2 OR NOT out MATCHES "Huge: bake failed" OR NOT err MATCHES "left as it was")
  message(FATAL_ERROR "baking the huge scene exited with ${code}:\n${out}${err}")
endif()
if(NOT EXISTS "${WORK}/content/navmesh/Huge.navtiles")
  message(FATAL_ERROR "the failed bake removed the old tile file")
endif()
