add_library(cm_warnings INTERFACE)
target_compile_options(cm_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
                       -Wnon-virtual-dtor -Wno-unused-parameter)
if(CM_WERROR)
  target_compile_options(cm_warnings INTERFACE -Werror)
endif()
