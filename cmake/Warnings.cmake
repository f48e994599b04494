# Warnings for our code. Tests leave out -Wshadow: the test framework's
# parameter-name macros shadow by design.
add_library(cm_warnings_base INTERFACE)
target_compile_options(cm_warnings_base INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                       -Wno-unused-parameter)
if(CM_WERROR)
  target_compile_options(cm_warnings_base INTERFACE -Werror)
endif()
add_library(cm_warnings INTERFACE)
target_link_libraries(cm_warnings INTERFACE cm_warnings_base)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(cm_warnings INTERFACE -Wshadow=local)
else()
  # Clang has no -Wshadow=local; its plain -Wshadow is the nearest: a local
  # that hides another local, a parameter or an outer variable.
  target_compile_options(cm_warnings INTERFACE -Wshadow)
endif()
