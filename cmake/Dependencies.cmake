# Every dependency is a Debian package (see scripts/bootstrap).
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(Bullet REQUIRED)
find_package(PkgConfig REQUIRED)

# Recast/Detour ships no CMake configuration: find headers and libraries by hand.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
find_library(DETOUR_TILECACHE_LIBRARY DetourTileCache REQUIRED)
add_library(recastnavigation INTERFACE)
target_include_directories(recastnavigation SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(recastnavigation INTERFACE ${RECAST_LIBRARY} ${DETOUR_LIBRARY}
                      ${DETOUR_CROWD_LIBRARY} ${DETOUR_TILECACHE_LIBRARY})

add_library(bullet INTERFACE)
target_include_directories(bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(bullet INTERFACE ${BULLET_LIBRARIES})

if(CM_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(CM_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The desktop viewer is optional: it needs a display library and ImGui.
find_package(SDL2 QUIET)
find_package(OpenGL QUIET)
pkg_check_modules(IMGUI QUIET IMPORTED_TARGET imgui)
# Its screenshots are written as PNG with libpng.
find_package(PNG QUIET)
