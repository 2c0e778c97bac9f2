# One set of warning flags for every target in the tree: link `tapvault_warnings`
# privately. Warnings are errors only when asked for (CI and scripts/test.sh do),
# so a player's newer or older compiler never stops the build.
if(TARGET tapvault_warnings)
  return()
endif()

option(TAPVAULT_WERROR "Treat warnings as errors (CI; same as CMAKE_COMPILE_WARNING_AS_ERROR)" OFF)

add_library(tapvault_warnings INTERFACE)
target_compile_options(tapvault_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wimplicit-fallthrough)

# g++ 12 reports a false -Wrestrict inside libstdc++'s char_traits.h when
# std::string appends are inlined at -O2/-O3 (GCC bug 105329, fixed in GCC 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tapvault_warnings INTERFACE -Wno-restrict)
endif()

if(TAPVAULT_WERROR)
  target_compile_options(tapvault_warnings INTERFACE -Werror)
endif()
