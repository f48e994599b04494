# Which room may include which: fails naming every include line that points
# the wrong way.
#   platform/  the engine layer      -> platform/ only
#   packages/  our ready-made kits   -> platform/, packages/
#   services/  simulated outside     -> platform/, services/
#   game folders (core, combat, ...) -> anything under src/, never apps/
# Run: cmake -DSRC=<repo>/src -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<repo>/src -P check_includes.cmake")
endif()

set(allowed_platform "platform")
set(allowed_packages "platform;packages")
set(allowed_services "platform;services")
set(game_rooms "core;combat;vehicles;audio;frontend;ads")

set(problems "")
set(checked 0)
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" room "${file}")
  if(room STREQUAL file)
    continue()  # a file at the top (game_types.cpp) may include every room
  endif()
  file(STRINGS ${SRC}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(line_no 0)
  foreach(line IN LISTS lines)
    math(EXPR checked "${checked} + 1")
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+" target_room "${target}")
    if(target_room STREQUAL target)
      set(target_room "")  # a top-level header (game_types.h)
    endif()
    set(bad FALSE)
    if(target_room STREQUAL "apps")
      set(bad TRUE)
    elseif(DEFINED allowed_${room})
      list(FIND allowed_${room} "${target_room}" at)
      if(at EQUAL -1)
        set(bad TRUE)
      endif()
    elseif(room IN_LIST game_rooms)
      if(target_room STREQUAL "")
        set(bad TRUE)  # registration lives above the subsystems
      endif()
    endif()
    if(bad)
      if(target_room STREQUAL "")
        set(what "${target}")
      else()
        set(what "${target_room}/")
      endif()
      string(APPEND problems "  ${file}: #include \"${target}\" (${room}/ may not include ${what})\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "include lines that point the wrong way:\n${problems}")
endif()
message(STATUS "includes OK: ${checked} include lines in ${SRC}")
